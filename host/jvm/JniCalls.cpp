#include "host/jvm/JniCalls.h"

#include <cstddef>
#include <cstdio>

#include "engine/Log.h"

namespace engine {
namespace {

constexpr const char* kTag = "JavaBridge";
constexpr const char* kBannerTag = "banner";
constexpr const char* kActivity = "org/partygame/app/AppActivity";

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

}  // namespace

// The calling thread's environment. Only threads attached to the JVM have one; a JNIEnv must
// never cross threads, so the main thread's is not handed out to others.
JNIEnv* JniCalls::currentEnv() const {
  if (!vm_) return nullptr;
  void* env = nullptr;
  if (vm_->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return nullptr;
  return static_cast<JNIEnv*>(env);
}

bool JniCalls::findStaticMethod(JavaMethodInfo& info, std::string& why) {
  JNIEnv* env = currentEnv();
  if (!env) {
    why = "this thread is not attached to the JVM";
    return false;
  }
  char text[512];
  // FindClass also initializes the class: a failing static initializer ends up here too, with
  // its ExceptionInInitializerError as the description.
  jclass cls = env->FindClass(info.classPath);
  if (!cls || env->ExceptionCheck()) {
    takeException(env, text, sizeof text);
    if (cls) env->DeleteLocalRef(cls);
    char reason[600];
    std::snprintf(reason, sizeof reason, "class could not be loaded (%s)", text);
    why = reason;
    return false;
  }
  jmethodID id = env->GetStaticMethodID(cls, info.methodName, info.signature);
  if (!id || env->ExceptionCheck()) {
    takeException(env, text, sizeof text);
    env->DeleteLocalRef(cls);
    why = text;
    return false;
  }
  info.env = fromJni(env);
  info.classID = reinterpret_cast<JavaClass*>(cls);
  info.methodID = reinterpret_cast<JavaMethod*>(id);
  return true;
}

bool JniCalls::callStaticVoidMethod(const JavaMethodInfo& info) {
  JNIEnv* env = toJni(info.env);
  if (!env) {
    logWrite(kLogError, kTag, "Java method %s.%s %s called without a successful lookup",
             info.classPath, info.methodName, info.signature);
    return false;
  }
  env->CallStaticVoidMethod(toJni(info.classID), toJni(info.methodID));
  // On Android a pending exception aborts the process at the next JNI call, so nothing thrown
  // by the app's Java part may outlive this call.
  const bool threw = env->ExceptionCheck();
  if (threw) {
    char why[512];
    takeException(env, why, sizeof why);
    logWrite(kLogError, kTag, "Java method %s.%s %s threw: %s", info.classPath, info.methodName,
             info.signature, why);
  }
  return !threw;
}

void JniCalls::deleteLocalRef(JavaEnv* env, JavaObject* ref) {
  if (env && ref) toJni(env)->DeleteLocalRef(reinterpret_cast<jobject>(ref));
}

bool JniCalls::adVisible() {
  JNIEnv* env = mainEnv_;
  if (!env) return false;
  if (!bannerLookedUp_) {
    // Looked up once: a missing class or method is said once, not sixty times a second.
    bannerLookedUp_ = true;
    jclass local = env->FindClass(kActivity);
    if (!local || env->ExceptionCheck()) {
      env->ExceptionClear();
      logWrite(kLogError, kBannerTag, "%s not found: no banner strip", kActivity);
      return false;
    }
    isAdVisible_ = env->GetStaticMethodID(local, "isAdVisible", "()Z");
    if (!isAdVisible_ || env->ExceptionCheck()) {
      env->ExceptionClear();
      isAdVisible_ = nullptr;
      logWrite(kLogError, kBannerTag, "%s.isAdVisible()Z not found: no banner strip", kActivity);
    } else {
      activity_ = static_cast<jclass>(env->NewGlobalRef(local));
    }
    env->DeleteLocalRef(local);
  }
  if (!activity_) return false;
  const jboolean shown = env->CallStaticBooleanMethod(activity_, isAdVisible_);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    if (!bannerCallFailedSaid_) {
      bannerCallFailedSaid_ = true;
      logWrite(kLogError, kBannerTag, "%s.isAdVisible() threw: no banner strip (said once)",
               kActivity);
    }
    return false;
  }
  return shown == JNI_TRUE;
}

void JniCalls::setJavaVM(JavaVM* vm) {
  if (mainEnv_ && activity_) mainEnv_->DeleteGlobalRef(activity_);
  activity_ = nullptr;
  isAdVisible_ = nullptr;
  bannerLookedUp_ = false;
  bannerCallFailedSaid_ = false;
  if (vm_ && attachedHere_) vm_->DetachCurrentThread();
  vm_ = vm;
  mainEnv_ = nullptr;
  attachedHere_ = false;
  if (!vm) return;
  void* env = nullptr;
  jint rc = vm->GetEnv(&env, JNI_VERSION_1_6);
  if (rc == JNI_EDETACHED) {
    rc = vm->AttachCurrentThread(&env, nullptr);
    attachedHere_ = rc == JNI_OK;
  }
  if (rc != JNI_OK) {
    logWrite(kLogError, kTag, "no Java environment for the main thread (JNI error %d)",
             static_cast<int>(rc));
    return;
  }
  mainEnv_ = static_cast<JNIEnv*>(env);
}

}  // namespace engine
