#include <string>

#include "engine/Log.h"
#include "host/NativeSetup.h"

#ifdef PARTYGAME_HAVE_JVM
#include "host/jvm/JniCalls.h"
#include "host/jvm/JvmHost.h"
#endif
#ifdef PARTYGAME_HAVE_DESKTOP
#include "engine/platform/desktop/DesktopPlatform.h"
#endif

namespace engine {

namespace {

#ifdef PARTYGAME_HAVE_JVM
// The Android runtime hosts the native library on a device; here a JVM in the process
// stands in for it.
engine::JavaEnv* startJava(const std::string& classPath) {
  if (engine::JvmHost::start(classPath, {})) return engine::fromJni(engine::JvmHost::env());
  engine::logWrite(engine::kLogError, "host",
                   "the JVM did not start (class path %s); going on without Java",
                   classPath.c_str());
  return nullptr;
}
#else
// A build made where no JDK was found has no JVM to start: the app runs, and every Java
// call fails as it does with --no-java.
engine::JavaEnv* startJava(const std::string&) {
  engine::logWrite(engine::kLogWarn, "host",
                   "this build has no JVM (no JDK was found when it was built); going on "
                   "without Java");
  return nullptr;
}
#endif

}  // namespace

HostSetup nativeHostSetup() {
  HostSetup setup;
#ifdef PARTYGAME_HAVE_DESKTOP
  setup.createWindowPlatform = &createDesktopPlatform;
#endif
  setup.startJava = &startJava;
#ifdef PARTYGAME_HAVE_JVM
  setup.stopJava = &JvmHost::stop;
#endif
  return setup;
}

}  // namespace engine
