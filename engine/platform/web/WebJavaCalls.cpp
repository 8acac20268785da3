// The Java bridge's calls in the browser: there is no JVM in a page, so the static methods
// that the app's Java part would offer are served by the page's host instead. A lookup finds
// the method in the host's table; the call goes to the page (web_library.js). The game's side
// of the bridge is the same as on every other platform.
#include <cstring>

#include "engine/Log.h"
#include "engine/platform/web/WebPlatform.h"

extern "C" {
int web_host_call(const char* method);
int web_host_ad_visible();
}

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

const HostMethod* find(const char* classPath, const char* name, const char* signature) {
  for (const HostMethod& m : kHostMethods)
    if (!std::strcmp(m.classPath, classPath) && !std::strcmp(m.name, name) &&
        !std::strcmp(m.signature, signature))
      return &m;
  return nullptr;
}

class PageCalls : public JavaCalls {
 public:
  bool findStaticMethod(JavaMethodInfo& info, std::string& why) override {
    const HostMethod* found = find(info.classPath, info.methodName, info.signature);
    if (!found) {
      why = "the page's host has none";
      return false;
    }
    // Stand-ins for the class reference and method id: nothing dereferences them here, and a
    // successful lookup must hand out non-null ones.
    info.env = nullptr;
    info.classID = reinterpret_cast<JavaClass*>(const_cast<HostMethod*>(found));
    info.methodID = reinterpret_cast<JavaMethod*>(const_cast<HostMethod*>(found));
    return true;
  }

  bool callStaticVoidMethod(const JavaMethodInfo& info) override {
    const auto* method = reinterpret_cast<const HostMethod*>(info.methodID);
    const bool ok = web_host_call(method->name) != 0;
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
