#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace engine {

// Starts a JVM inside this process and installs its calls (real JNI) in the JavaBridge,
// standing in for the Android runtime that hosts the native library on a device. HotSpot
// creates one JVM per process, once: after stop() no other can be started.
class JvmHost {
 public:
  // classPath: the directories (':'-separated) holding the app's classes. extraOptions are
  // passed on as they are (e.g. "-Xcheck:jni"); an option the JVM does not know fails the
  // start instead of being ignored.
  static bool start(const std::string& classPath, const std::vector<std::string>& extraOptions);
  // Destroys the JVM (waiting for its non-daemon threads) and detaches the bridge from it.
  static void stop();
  static bool running();
  // The main thread's Java environment; null when no JVM runs.
  static JNIEnv* env();
  // Everything the JVM itself printed so far, -Xcheck:jni's warnings among it; it is echoed
  // to standard error as well. A snapshot taken on the calling thread.
  static const std::string& messages();
};

}  // namespace engine
