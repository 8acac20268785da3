/*
 * Registers the latest constructed application in one global pointer and supplies default hooks,
 * of which the animation interval is forwarded to SceneManager.
 */
#include "engine/Application.h"

#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace engine {
namespace {
Application* gApp = nullptr;
const char* gPlatformName = "headless";
}  // namespace

Application::Application() {
  gApp = this;
}
Application::~Application() {
  // Another object constructed later may hold the slot, so only the registered one clears it.
  if (gApp == this) gApp = nullptr;
}

Application* Application::instance() {
  return gApp;
}

void Application::setAnimationInterval(double seconds) {
  SceneManager::instance().setAnimationInterval(seconds);
}

const char* Application::platformName() const {
  return gPlatformName;
}

bool Application::openLink(const char* url) {
  logWrite(kLogWarn, kEngineLogTag, "opening a link is not supported here: %s", url ? url : "");
  return false;
}

void Application::onScreenSizeChanged(int, int) {}

}  // namespace engine
