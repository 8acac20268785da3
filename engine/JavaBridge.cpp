#include "engine/JavaBridge.h"

#include <cstddef>
#include <cstdio>

#include "engine/Log.h"
#include "engine/Observer.h"

namespace engine {
namespace {

constexpr const char* kTag = "JavaBridge";

JavaVM* gVM = nullptr;
JNIEnv* gMainEnv = nullptr;
// Set when the bridge itself attached the main thread, so it knows to detach it again.
bool gAttachedHere = false;

const char* orEmpty(const char* s) {
  return s ? s : "";
}

// Calls a no-argument String method and copies the result (modified UTF-8) into out. Any
// exception it raises is cleared here: it runs while the bridge is already cleaning up one.
bool callStringMethod(JNIEnv* env, jobject target, const char* className, const char* method,
                      char* out, std::size_t size) {
  jclass cls = env->FindClass(className);
  if (!cls || env->ExceptionCheck()) {
    env->ExceptionClear();
    if (cls) env->DeleteLocalRef(cls);
    return false;
  }
  jmethodID id = env->GetMethodID(cls, method, "()Ljava/lang/String;");
  env->DeleteLocalRef(cls);
  if (!id || env->ExceptionCheck()) {
    env->ExceptionClear();
    return false;
  }
  auto text = static_cast<jstring>(env->CallObjectMethod(target, id));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    if (text) env->DeleteLocalRef(text);
    return false;
  }
  if (!text) return false;
  bool copied = false;
  if (const char* utf = env->GetStringUTFChars(text, nullptr)) {
    std::snprintf(out, size, "%s", utf);
    env->ReleaseStringUTFChars(text, utf);
    copied = true;
  } else {
    env->ExceptionClear();
  }
  env->DeleteLocalRef(text);
  return copied;
}

// Takes the pending exception off the thread and describes it. toString() is Java code and
// may throw in turn, so that gets its own fallback: the exception's class name.
void takeException(JNIEnv* env, char* out, std::size_t size) {
  std::snprintf(out, size, "(no description)");
  jthrowable ex = env->ExceptionOccurred();
  env->ExceptionClear();
  if (!ex) return;
  if (!callStringMethod(env, ex, "java/lang/Throwable", "toString", out, size)) {
    jclass cls = env->GetObjectClass(ex);
    char name[256];
    if (cls && callStringMethod(env, cls, "java/lang/Class", "getName", name, sizeof name)) {
      std::snprintf(out, size, "%s (its toString() failed)", name);
    }
    if (cls) env->DeleteLocalRef(cls);
  }
  env->DeleteLocalRef(ex);
}

// The calling thread's environment. Only threads attached to the JVM have one; a JNIEnv must
// never cross threads, so the main thread's is not handed out to others.
JNIEnv* currentEnv() {
  if (!gVM) return nullptr;
  void* env = nullptr;
  if (gVM->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return nullptr;
  return static_cast<JNIEnv*>(env);
}

bool lookupFailed(const char* classPath, const char* methodName, const char* signature,
                  const char* reason) {
  logWrite(kLogError, kTag, "static method %s %s not found on %s: %s", methodName, signature,
           classPath, reason);
  observer().onJava(classPath, methodName, signature, false);
  return false;
}

}  // namespace

bool JavaBridge::getStaticMethodInfo(JavaMethodInfo& info, const char* classPath,
                                     const char* methodName, const char* signature) {
  const char* c = orEmpty(classPath);
  const char* m = orEmpty(methodName);
  const char* s = orEmpty(signature);
  if (!classPath || !methodName || !signature) return lookupFailed(c, m, s, "missing name");
  if (!gVM) return lookupFailed(c, m, s, "no JVM");
  JNIEnv* env = currentEnv();
  if (!env) return lookupFailed(c, m, s, "this thread is not attached to the JVM");

  char why[512];
  // FindClass also initializes the class: a failing static initializer ends up here too, with
  // its ExceptionInInitializerError as the description.
  jclass cls = env->FindClass(classPath);
  if (!cls || env->ExceptionCheck()) {
    takeException(env, why, sizeof why);
    if (cls) env->DeleteLocalRef(cls);
    char reason[600];
    std::snprintf(reason, sizeof reason, "class could not be loaded (%s)", why);
    return lookupFailed(c, m, s, reason);
  }
  jmethodID id = env->GetStaticMethodID(cls, methodName, signature);
  if (!id || env->ExceptionCheck()) {
    takeException(env, why, sizeof why);
    env->DeleteLocalRef(cls);
    return lookupFailed(c, m, s, why);
  }
  info.env = env;
  info.classID = cls;
  info.methodID = id;
  info.classPath = classPath;
  info.methodName = methodName;
  info.signature = signature;
  return true;
}

void JavaBridge::callStaticVoidMethod(const JavaMethodInfo& info) {
  const char* c = orEmpty(info.classPath);
  const char* m = orEmpty(info.methodName);
  const char* s = orEmpty(info.signature);
  if (!info.env || !info.classID || !info.methodID) {
    logWrite(kLogError, kTag, "Java method %s.%s %s called without a successful lookup", c, m, s);
    observer().onJava(c, m, s, false);
    return;
  }
  info.env->CallStaticVoidMethod(info.classID, info.methodID);
  // On Android a pending exception aborts the process at the next JNI call, so nothing thrown
  // by the app's Java part may outlive this call.
  const bool threw = info.env->ExceptionCheck();
  if (threw) {
    char why[512];
    takeException(info.env, why, sizeof why);
    logWrite(kLogError, kTag, "Java method %s.%s %s threw: %s", c, m, s, why);
  }
  observer().onJava(c, m, s, !threw);
}

void JavaBridge::deleteLocalRef(JNIEnv* env, jobject ref) {
  if (env && ref) env->DeleteLocalRef(ref);
}

void JavaBridge::setJavaVM(JavaVM* vm) {
  if (gVM && gAttachedHere) gVM->DetachCurrentThread();
  gVM = vm;
  gMainEnv = nullptr;
  gAttachedHere = false;
  if (!vm) return;
  void* env = nullptr;
  jint rc = vm->GetEnv(&env, JNI_VERSION_1_6);
  if (rc == JNI_EDETACHED) {
    rc = vm->AttachCurrentThread(&env, nullptr);
    gAttachedHere = rc == JNI_OK;
  }
  if (rc != JNI_OK) {
    logWrite(kLogError, kTag, "no Java environment for the main thread (JNI error %d)",
             static_cast<int>(rc));
    return;
  }
  gMainEnv = static_cast<JNIEnv*>(env);
}

JavaVM* JavaBridge::javaVM() {
  return gVM;
}
JNIEnv* JavaBridge::env() {
  return gMainEnv;
}

}  // namespace engine
