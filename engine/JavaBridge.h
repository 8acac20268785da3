#pragma once

#include <string>

namespace engine {

// The Java handles the bridge and the game's advert bridge are written against, in JNI's
// shape (a thread's environment, a local reference to a class, a method's id) but declared
// by the engine as opaque types of its own: the core and the browser build need no JDK
// header. Only the JVM host includes <jni.h>, and it converts between these and the JDK's at
// its one boundary. Nothing outside a host ever looks inside one.
struct JavaEnv;
struct JavaObject {
  JavaObject() = delete;
};
struct JavaClass : JavaObject {};
struct JavaMethod;

// What a successful static-method lookup yields: the calling thread's Java environment, a
// local reference to the class (the caller deletes it) and the method's id. The names are
// kept so the call can be reported.
struct JavaMethodInfo {
  JavaEnv* env = nullptr;
  JavaClass* classID = nullptr;
  JavaMethod* methodID = nullptr;
  const char* classPath = "";
  const char* methodName = "";
  const char* signature = "";
};

// Where the bridge's calls land, provided by the host: the JVM host gives real JNI
// (host/jvm/), the browser its page's host (host/web/). With none installed
// every lookup fails, as it does without a JVM.
class JavaCalls {
 public:
  virtual ~JavaCalls() = default;
  // Finds a static method, filling info's env, classID and methodID. On failure: false with
  // the reason in why, and no Java exception left pending.
  virtual bool findStaticMethod(JavaMethodInfo& info, std::string& why) = 0;
  // Calls a static void method with no arguments that findStaticMethod found. False when it
  // failed (a Java exception, described in one log line and cleared).
  virtual bool callStaticVoidMethod(const JavaMethodInfo& info) = 0;
  virtual void deleteLocalRef(JavaEnv* env, JavaObject* ref) = 0;
  // Whether the app's Java part shows its advert banner now: asked once a frame by a
  // platform that draws a strip where the banner would be. False where it cannot be asked.
  virtual bool adVisible() = 0;
};

// The bridge to the app's Java part, through the calls the host installed.
class JavaBridge {
 public:
  // Looks up a static method by slash-separated class path, name and signature. On failure:
  // writes one log line, reports the lookup to the observer and returns false.
  static bool getStaticMethodInfo(JavaMethodInfo& info, const char* classPath,
                                  const char* methodName, const char* signature);
  // Calls a static void method with no arguments and reports the call to the observer.
  static void callStaticVoidMethod(const JavaMethodInfo& info);
  static void deleteLocalRef(JavaEnv* env, JavaObject* ref);
  // False with no calls installed.
  static bool adVisible();

  // Host side: the calls in use (nullptr: none).
  static void setCalls(JavaCalls* calls);
  static JavaCalls* calls();
};

}  // namespace engine
