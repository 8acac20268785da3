#pragma once

#include <jni.h>

#include "engine/JavaBridge.h"

namespace engine {

// The bridge's handles are the JDK's, behind the engine's own opaque types.
inline JNIEnv* toJni(JavaEnv* env) {
  return reinterpret_cast<JNIEnv*>(env);
}
inline jclass toJni(JavaClass* cls) {
  return reinterpret_cast<jclass>(cls);
}
inline jmethodID toJni(JavaMethod* method) {
  return reinterpret_cast<jmethodID>(method);
}
inline JavaEnv* fromJni(JNIEnv* env) {
  return reinterpret_cast<JavaEnv*>(env);
}

// The Java bridge's calls into a JVM that runs in (or hosts) the process: real JNI. The JVM
// host installs it once its JVM runs; with no JVM nothing is installed and every lookup
// fails.
class JniCalls : public JavaCalls {
 public:
  bool findStaticMethod(JavaMethodInfo& info, std::string& why) override;
  bool callStaticVoidMethod(const JavaMethodInfo& info) override;
  void deleteLocalRef(JavaEnv* env, JavaObject* ref) override;
  bool adVisible() override;

  // The JVM in use (nullptr: none): the main thread is attached to it if it is not yet.
  void setJavaVM(JavaVM* vm);
  JavaVM* javaVM() const { return vm_; }
  // The main thread's environment.
  JNIEnv* env() const { return mainEnv_; }

 private:
  JNIEnv* currentEnv() const;

  JavaVM* vm_ = nullptr;
  JNIEnv* mainEnv_ = nullptr;
  // Set when the main thread was attached here, so it is detached again.
  bool attachedHere_ = false;
  // The activity's isAdVisible(), looked up once and held as a global reference.
  bool bannerLookedUp_ = false;
  bool bannerCallFailedSaid_ = false;
  jclass activity_ = nullptr;
  jmethodID isAdVisible_ = nullptr;
};

}  // namespace engine
