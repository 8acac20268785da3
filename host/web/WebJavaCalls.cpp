// The Java bridge's calls in the browser: there is no JVM in a page, so the static methods
// that the app's Java part would offer are served by the page's host instead. The host offers
// the methods the game's description for the page names (its class, each method's name and
// signature, and what the page does for it), handed to the page in files.json; a lookup asks
// the page for one, and the call goes to the page (web_java_calls.js). The game's side of the
// bridge is the same as on every other platform.
#include "host/web/WebJavaCalls.h"

#include <cstdint>

#include "engine/Log.h"

extern "C" {
int web_host_method(const char* classPath, const char* name, const char* signature);
int web_host_call(int method);
int web_host_ad_visible();
}

namespace engine {
namespace {

constexpr const char* kTag = "JavaBridge";

class PageCalls : public JavaCalls {
 public:
  bool findStaticMethod(JavaMethodInfo& info, std::string& why) override {
    const int method = web_host_method(info.classPath, info.methodName, info.signature);
    if (method <= 0) {
      why = "the page's host has none";
      return false;
    }
    // The page's number for the method (from 1) stands in for the class reference and the
    // method id: nothing dereferences them here, and a successful lookup must hand out
    // non-null ones.
    info.env = nullptr;
    info.classID = reinterpret_cast<JavaClass*>(uintptr_t(method));
    info.methodID = reinterpret_cast<JavaMethod*>(uintptr_t(method));
    return true;
  }

  bool callStaticVoidMethod(const JavaMethodInfo& info) override {
    const int method = int(reinterpret_cast<uintptr_t>(info.methodID));
    const bool ok = web_host_call(method) != 0;
    if (!ok)
      logWrite(kLogError, kTag, "Java method %s.%s %s: the page's host failed", info.classPath,
               info.methodName, info.signature);
    return ok;
  }

  void deleteLocalRef(JavaEnv*, JavaObject*) override {}

  bool adVisible() override { return web_host_ad_visible() != 0; }
};

}  // namespace

JavaCalls& webJavaCalls() {
  static PageCalls calls;
  return calls;
}

}  // namespace engine
