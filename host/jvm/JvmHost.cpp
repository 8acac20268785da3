#include "host/jvm/JvmHost.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/JavaBridge.h"
#include "engine/Log.h"
#include "host/jvm/JniCalls.h"

namespace engine {
namespace {

constexpr const char* kTag = "JvmHost";

JavaVM* gVM = nullptr;
JniCalls gCalls;
// A process gets one JVM: once created (even if destroyed since) there is no second.
bool gCreated = false;

// The JVM prints from its own threads too (GC, compiler), hence the lock.
std::mutex gMessagesLock;
std::string gMessages;
std::string gSnapshot;

// The JVM's "vfprintf" hook: every line HotSpot writes to its tty comes through here.
jint JNICALL captureMessage(FILE* fp, const char* format, va_list args) {
  va_list forLength;
  va_list forEcho;
  va_copy(forLength, args);
  va_copy(forEcho, args);
  const int n = std::vsnprintf(nullptr, 0, format, forLength);
  va_end(forLength);
  if (n > 0) {
    std::string text(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    std::lock_guard<std::mutex> lock(gMessagesLock);
    gMessages += text;
  }
  std::vfprintf(fp ? fp : stderr, format, forEcho);
  va_end(forEcho);
  return n;
}

}  // namespace

bool JvmHost::start(const std::string& classPath, const std::vector<std::string>& extraOptions) {
  if (gCreated) {
    logWrite(kLogError, kTag, "a JVM can be created once per process, and this one already tried");
    return false;
  }
  std::vector<std::string> texts;
  texts.push_back("-Djava.class.path=" + classPath);
  // The host owns the process's signals (SIGINT, SIGTERM, SIGQUIT...): -Xrs keeps HotSpot's
  // handlers off them. No hsperfdata files in /tmp for a JVM nobody monitors.
  texts.push_back("-Xrs");
  texts.push_back("-XX:-UsePerfData");
  texts.insert(texts.end(), extraOptions.begin(), extraOptions.end());

  // The hook goes first: HotSpot takes the options in order, and complaints about a bad one
  // are printed while it parses them.
  std::vector<JavaVMOption> options;
  options.reserve(texts.size() + 1);
  char hookName[] = "vfprintf";
  options.push_back(JavaVMOption{hookName, reinterpret_cast<void*>(&captureMessage)});
  for (std::string& t : texts) options.push_back(JavaVMOption{t.data(), nullptr});

  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  args.ignoreUnrecognized = JNI_FALSE;

  JavaVM* vm = nullptr;
  void* env = nullptr;
  jint rc = JNI_CreateJavaVM(&vm, &env, &args);
  gCreated = true;  // even a failed attempt can leave HotSpot unable to try again
  if (rc != JNI_OK) {
    logWrite(kLogError, kTag, "JNI_CreateJavaVM failed (JNI error %d)", static_cast<int>(rc));
    return false;
  }
  gVM = vm;
  gCalls.setJavaVM(vm);
  JavaBridge::setCalls(&gCalls);
  return true;
}

void JvmHost::stop() {
  if (!gVM) return;
  JavaBridge::setCalls(nullptr);
  gCalls.setJavaVM(nullptr);
  gVM->DestroyJavaVM();
  gVM = nullptr;
}

bool JvmHost::running() {
  return gVM != nullptr;
}

JNIEnv* JvmHost::env() {
  return gCalls.env();
}

const std::string& JvmHost::messages() {
  std::lock_guard<std::mutex> lock(gMessagesLock);
  gSnapshot = gMessages;
  return gSnapshot;
}

}  // namespace engine
