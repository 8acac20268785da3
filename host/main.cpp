#include <string>

#include "engine/Log.h"
#include "host/Host.h"
#include "host/jvm/JniCalls.h"
#include "host/jvm/JvmHost.h"

#ifdef PARTYGAME_HAVE_DESKTOP
#include "engine/platform/desktop/DesktopPlatform.h"
#endif

namespace {

// The Android runtime hosts the native library on a device; here a JVM in the process
// stands in for it.
engine::JavaEnv* startJava(const std::string& classPath) {
  if (engine::JvmHost::start(classPath, {})) return engine::fromJni(engine::JvmHost::env());
  engine::logWrite(engine::kLogError, "host",
                   "the JVM did not start (class path %s); going on without Java",
                   classPath.c_str());
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  engine::HostSetup setup;
#ifdef PARTYGAME_HAVE_DESKTOP
  setup.createWindowPlatform = &engine::createDesktopPlatform;
#endif
  setup.startJava = &startJava;
  setup.stopJava = &engine::JvmHost::stop;
  return engine::Host::main(argc, argv, setup);
}
