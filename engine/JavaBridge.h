#pragma once

#include <jni.h>

namespace engine {

// What a successful static-method lookup yields: the calling thread's Java environment, a
// local reference to the class (the caller deletes it) and the method's id. The names are
// kept so the call can be reported.
struct JavaMethodInfo {
  JNIEnv* env = nullptr;
  jclass classID = nullptr;
  jmethodID methodID = nullptr;
  const char* classPath = "";
  const char* methodName = "";
  const char* signature = "";
};

// The bridge to the app's Java part: real JNI into the JVM that hosts (or is hosted by) the
// process. The host hands over the JVM once it runs; with none, every lookup fails.
class JavaBridge {
 public:
  // Looks up a static method by slash-separated class path, name and signature. On failure:
  // clears the pending Java exception, writes one log line, reports the lookup to the
  // observer and returns false.
  static bool getStaticMethodInfo(JavaMethodInfo& info, const char* classPath,
                                  const char* methodName, const char* signature);
  // Calls a static void method with no arguments. A Java exception thrown by the method is
  // described in one log line and cleared, so no exception stays pending behind the bridge.
  static void callStaticVoidMethod(const JavaMethodInfo& info);
  static void deleteLocalRef(JNIEnv* env, jobject ref);

  // Host side: the JVM in use (nullptr: none) and the environment of the main thread.
  static void setJavaVM(JavaVM* vm);
  static JavaVM* javaVM();
  static JNIEnv* env();
};

}  // namespace engine
