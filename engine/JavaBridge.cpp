/*
 * Checks and reports static Java calls before handing them to whatever JavaCalls the host
 * installed. A caller first fills a JavaMethodInfo through getStaticMethodInfo, then passes it to
 * callStaticVoidMethod. Failed lookups and all calls reach the observer; a successful lookup is
 * not reported by itself.
 */
#include "engine/JavaBridge.h"

#include "engine/Log.h"
#include "engine/Observer.h"

namespace engine {
namespace {

constexpr const char* kTag = "JavaBridge";

// Borrowed from the host and not deleted here, so it must outlive its use or be reset through
// setCalls.
JavaCalls* gCalls = nullptr;

const char* orEmpty(const char* s) {
  return s ? s : "";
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
  // The calls are installed by the JVM host once its JVM runs.
  if (!gCalls) return lookupFailed(c, m, s, "no JVM");
  // The lookup fills a local copy, so a failure leaves the caller's info untouched. The names are
  // kept as pointers, not copied, and must live as long as info is used.
  JavaMethodInfo found;
  found.classPath = classPath;
  found.methodName = methodName;
  found.signature = signature;
  std::string why;
  if (!gCalls->findStaticMethod(found, why)) return lookupFailed(c, m, s, why.c_str());
  info = found;
  return true;
}

void JavaBridge::callStaticVoidMethod(const JavaMethodInfo& info) {
  const char* c = orEmpty(info.classPath);
  const char* m = orEmpty(info.methodName);
  const char* s = orEmpty(info.signature);
  // A default JavaMethodInfo has null ids, so one whose lookup failed is stopped here and reported
  // as a failed call.
  if (!gCalls || !info.classID || !info.methodID) {
    logWrite(kLogError, kTag, "Java method %s.%s %s called without a successful lookup", c, m, s);
    observer().onJava(c, m, s, false);
    return;
  }
  observer().onJava(c, m, s, gCalls->callStaticVoidMethod(info));
}

void JavaBridge::deleteLocalRef(JavaEnv* env, JavaObject* ref) {
  if (gCalls && ref) gCalls->deleteLocalRef(env, ref);
}

bool JavaBridge::adVisible() {
  return gCalls && gCalls->adVisible();
}

void JavaBridge::setCalls(JavaCalls* calls) {
  gCalls = calls;
}

JavaCalls* JavaBridge::calls() {
  return gCalls;
}

}  // namespace engine
