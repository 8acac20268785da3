// The Java bridge of the browser: there is no JVM in a page, so the static methods that the
// app's Java part would offer are served by the page's host instead. A lookup finds the
// method in the host's table; the call goes to the page (web_library.js). The game's side
// of the bridge is the same as on every other platform.
#include <cstring>

#include "engine/JavaBridge.h"
#include "engine/Log.h"
#include "engine/Observer.h"

extern "C" int web_host_call(const char* method);

namespace engine {
namespace {

constexpr const char* kTag = "JavaBridge";

struct HostMethod {
  const char* classPath;
  const char* name;
  const char* signature;
};

// The activity class and its advert methods, as the app's Java part declares them.
constexpr HostMethod kHostMethods[] = {
    {"org/partygame/app/AppActivity", "showAd", "()V"},
    {"org/partygame/app/AppActivity", "hideAd", "()V"},
};

const char* orEmpty(const char* s) {
  return s ? s : "";
}

const HostMethod* find(const char* classPath, const char* name, const char* signature) {
  for (const HostMethod& m : kHostMethods)
    if (!std::strcmp(m.classPath, classPath) && !std::strcmp(m.name, name) &&
        !std::strcmp(m.signature, signature))
      return &m;
  return nullptr;
}

}  // namespace

bool JavaBridge::getStaticMethodInfo(JavaMethodInfo& info, const char* classPath,
                                     const char* methodName, const char* signature) {
  const char* c = orEmpty(classPath);
  const char* m = orEmpty(methodName);
  const char* s = orEmpty(signature);
  const HostMethod* found = classPath && methodName && signature ? find(c, m, s) : nullptr;
  if (!found) {
    logWrite(kLogError, kTag, "static method %s %s not found on %s: the page's host has none", m, s,
             c);
    observer().onJava(c, m, s, false);
    return false;
  }
  // Stand-ins for the class reference and method id: nothing dereferences them here, and a
  // successful lookup must hand out non-null ones.
  info.env = nullptr;
  info.classID = reinterpret_cast<jclass>(const_cast<HostMethod*>(found));
  info.methodID = reinterpret_cast<jmethodID>(const_cast<HostMethod*>(found));
  info.classPath = classPath;
  info.methodName = methodName;
  info.signature = signature;
  return true;
}

void JavaBridge::callStaticVoidMethod(const JavaMethodInfo& info) {
  const char* c = orEmpty(info.classPath);
  const char* m = orEmpty(info.methodName);
  const char* s = orEmpty(info.signature);
  if (!info.classID || !info.methodID) {
    logWrite(kLogError, kTag, "Java method %s.%s %s called without a successful lookup", c, m, s);
    observer().onJava(c, m, s, false);
    return;
  }
  const auto* method = reinterpret_cast<const HostMethod*>(info.methodID);
  const bool ok = web_host_call(method->name) != 0;
  if (!ok) logWrite(kLogError, kTag, "Java method %s.%s %s: the page's host failed", c, m, s);
  observer().onJava(c, m, s, ok);
}

void JavaBridge::deleteLocalRef(JNIEnv*, jobject) {}

void JavaBridge::setJavaVM(JavaVM*) {}

JavaVM* JavaBridge::javaVM() {
  return nullptr;
}

JNIEnv* JavaBridge::env() {
  return nullptr;
}

}  // namespace engine
