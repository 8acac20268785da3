// The page's entry: the options come from the page's address (boot.js turns them into
// arguments), read by the host's one table; the host sets the engine up and opens the
// platform (main, as soon as the program is in), and launches the app once the first
// screen's files are in (web_launch); then the browser calls back once a frame. With a
// script the frames are fixed steps of 1/60 s, played by the host's script player exactly
// as headless.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/JavaBridge.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Stage.h"
#include "engine/platform/web/WebPlatform.h"
#include "host/Host.h"
#include "host/JsonWriter.h"
#include "host/SceneDump.h"
#include "host/Script.h"
#include "host/web/WebJavaCalls.h"

extern "C" {
void web_app_ended();
void web_script_done(int ended);
void web_start_failed(const char* kind, const char* detail);
}

namespace engine {
namespace {

constexpr const char* kTag = "web";

struct WebApp {
  std::string dumpLine;
  Script script;
  std::optional<Host> host;
  WebPlatform* platform = nullptr;
  bool scripted = false;
  bool launched = false;
  bool finished = false;
};

WebApp* gApp = nullptr;

void finish() {
  WebApp& app = *gApp;
  if (app.finished) return;
  app.finished = true;
  app.platform->endFrames();
  const bool ended = app.host->runner().ended();
  if (app.host->scripted()) web_script_done(ended ? 1 : 0);
  if (ended) web_app_ended();
}

// A script's frames are fixed steps, not the display's: as many run in one callback as fit
// in most of a display frame, and the last of them is drawn.
constexpr double kScriptBudgetMs = 12;

void frame() {
  WebApp& app = *gApp;
  if (app.finished) return;
  bool going = true;
  if (app.host->scripted()) {
    const double start = emscripten_get_now();
    do {
      going = app.host->frame();
    } while (going && emscripten_get_now() - start < kScriptBudgetMs);
  } else {
    if (app.platform->takeWoken()) app.host->runner().restartClock();
    going = app.host->frame();
    app.platform->paceNextFrame(app.host->runner().lastFrameSkipped(),
                                SceneManager::instance().isQuiet());
  }
  app.platform->flush();
  if (!going) finish();
}

// A hidden page gets no frames, so what it must hear (the background) is applied at once;
// before the launch it waits for the first frame, which hears it first.
void wake() {
  if (!gApp || !gApp->launched || gApp->finished || !gApp->host || gApp->host->scripted()) return;
  if (!gApp->host->runner().pollInput()) finish();
}

}  // namespace
}  // namespace engine

// The browser's back button or gesture, from the page's history.
extern "C" EMSCRIPTEN_KEEPALIVE void web_back() {
  using namespace engine;
  if (!gApp || gApp->finished || !gApp->host || gApp->host->scripted()) return;
  gApp->platform->back();  // which wakes the frames, as any input does
  wake();
}

// The running scene as a "dump" line on the console, as a script's dump prints it: what a
// test of the page or a developer at its console looks at.
extern "C" EMSCRIPTEN_KEEPALIVE void web_dump() {
  using namespace engine;
  if (!gApp || !gApp->host) return;
  JsonObserver& json = gApp->host->json();
  JsonWriter w(gApp->dumpLine);
  json.openLine(w, "dump");
  SceneDump::writeFields(w);
  json.closeLine(w);
}

// The density of pictures the engine will want on a screen of this many pixels, among the
// densities the page can offer (bit d-1 for density d), asked before the game starts so that
// the page fetches only that density's pictures. The screen's design size is taken as the
// game's launch makes it (the app's design width, the fixed-width rule), which the desktop
// window assumes too; the engine then chooses among the densities present, which are the ones
// fetched, so a guess that differs costs sharpness, never a picture. The page guesses the same
// before this module is in, with the same rule compiled alone (stage_rule.wasm).
extern "C" EMSCRIPTEN_KEEPALIVE int web_density_for(int width, int height, unsigned offered) {
  using namespace engine;
  return densityForViewport(width, height, engineAppDesignSize().width, offered);
}

// Frames presented (which 0) and frames left out as still (1), for the page's tests and
// figures.
extern "C" EMSCRIPTEN_KEEPALIVE double web_frames(int which) {
  using namespace engine;
  if (!gApp || !gApp->host) return 0;
  const Runner& r = gApp->host->runner();
  return double(which == 0 ? r.presentedFrames() : r.skippedFrames());
}

// Whether the page's frames sleep until an event: the game is quiet and its screen still, so
// its clock stands (a test waiting for game time waits no longer).
extern "C" EMSCRIPTEN_KEEPALIVE int web_asleep() {
  using namespace engine;
  return gApp && gApp->platform && gApp->platform->asleep() ? 1 : 0;
}

// The top of the heap that malloc has taken from the module's memory so far: how much of the
// memory the game uses, for the page's figures.
extern "C" EMSCRIPTEN_KEEPALIVE size_t web_heap_top() {
  return reinterpret_cast<size_t>(sbrk(0));
}

int main(int argc, char** argv) {
  using namespace engine;
  static WebApp app;
  gApp = &app;
  // The page's defaults: the canvas's pixels, and the lines only when asked for.
  Options options;
  options.screenWidth = options.screenHeight = 0;
  options.printLines = false;
  std::string message;
  std::vector<std::string> leftOut;
  Options::parse(argc, argv, options, message, Options::Reader::Page, &leftOut);
  // A bad value is said once and left out: a page has no command line to send back to.
  for (const std::string& why : leftOut) logWrite(kLogError, kTag, "%s: left out", why.c_str());

  if (options.scriptFile) {
    std::ifstream in(*options.scriptFile);
    if (!in) {
      logWrite(kLogError, kTag, "script '%s' cannot be read", options.scriptFile->c_str());
      web_start_failed("script", "the script could not be read");
      web_script_done(0);
      return 2;
    }
    if (!app.script.parse(in, message)) {
      logWrite(kLogError, kTag, "%s", message.c_str());
      web_start_failed("script", message.c_str());
      web_script_done(0);
      return 2;
    }
  }

  std::unique_ptr<WebPlatform> platform = createWebPlatform();
  app.platform = platform.get();
  if (options.screenWidth <= 0 || options.screenHeight <= 0)
    platform->canvasPixels(options.screenWidth, options.screenHeight);
  platform->setWake(&wake);

  // The app's Java part is the page's host here.
  JavaBridge::setCalls(&webJavaCalls());
  app.scripted = options.scriptFile.has_value();
  app.host.emplace(std::move(options), std::move(platform), /*windowed=*/true);
  // The resources are in the page's file system at /res. What needs none of them (the
  // WebGL context, its shaders, the engine's set-up) is made now, while they come.
  if (!app.host->prepareLaunch("")) {
    web_start_failed("start", "the game could not be started");
    return 1;
  }
  return 0;
}

// The first screen's files are in (the page's loader calls this once main has returned 0):
// the app's launch finishes, which builds its first screen, and the frames begin.
extern "C" EMSCRIPTEN_KEEPALIVE void web_launch() {
  using namespace engine;
  if (!gApp || !gApp->host || gApp->launched) return;
  gApp->launched = true;
  gApp->host->finishLaunch();
  if (gApp->scripted) gApp->host->setScript(&gApp->script);
  // Called back at the display's rate; the runner paces the game by the time that passed.
  gApp->platform->runFrames(&frame);
}
