// The bridge and the advert calls against a real in-process JVM run with -Xcheck:jni. Every
// test also fails if the JVM printed anything while it ran (a -Xcheck:jni warning about a
// pending exception, an unchecked call or piled-up local references) or if a Java exception
// was left pending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "game/ads/AdmobHelper.h"
#include "engine/JavaBridge.h"
#include "engine/Log.h"
#include "host/jvm/JniCalls.h"
#include "host/jvm/JvmHost.h"
#include "tests/java/RecordingObserver.h"

using engine::JavaBridge;
using engine::JavaMethodInfo;
using engine::JvmHost;
using testing::HasSubstr;

namespace {

constexpr const char* kAppActivity = "org/partygame/app/AppActivity";
constexpr const char* kShowOnly = "org/partygame/test/ShowOnlyActivity";
constexpr const char* kThrowing = "org/partygame/test/ThrowingActivity";
constexpr const char* kBrokenInit = "org/partygame/test/BrokenInitActivity";
constexpr const char* kMissing = "org/partygame/test/NoSuchActivity";

// Both sides' banner state as the process started, read before any test runs.
bool gJavaAdVisibleAtStart = false;
bool gAdShowingAtStart = false;

class JvmBridge : public testing::Test {
 protected:
  void SetUp() override {
    engine::setObserver(&rec_);
    // Thousands of expected failure lines would drown the report; the recorder has them.
    engine::setLogToStderr(false);
    AppActivityClassName = kAppActivity;
    messagesBefore_ = JvmHost::messages().size();
    env_ = JvmHost::env();
    ASSERT_NE(env_, nullptr);
  }

  void TearDown() override {
    engine::setObserver(nullptr);
    engine::setLogToStderr(true);
    AppActivityClassName = kAppActivity;
    if (env_) {
      EXPECT_FALSE(env_->ExceptionCheck()) << "a Java exception was left pending";
      env_->ExceptionClear();
    }
    EXPECT_EQ(newJvmMessages(), "") << "the JVM printed while the test ran";
  }

  std::string newJvmMessages() const { return JvmHost::messages().substr(messagesBefore_); }

  // Straight JNI, bypassing the bridge, to see the Java side for itself.
  jint callStatic(const char* classPath, const char* method, const char* signature) {
    jclass cls = env_->FindClass(classPath);
    EXPECT_NE(cls, nullptr) << classPath;
    if (!cls) return -1;
    jmethodID id = env_->GetStaticMethodID(cls, method, signature);
    EXPECT_NE(id, nullptr) << method;
    // The signatures used here are ()Z, ()I and ()V: the return type picks the call.
    jint result = -1;
    if (id && signature[2] == 'Z') result = env_->CallStaticBooleanMethod(cls, id) ? 1 : 0;
    if (id && signature[2] == 'I') result = env_->CallStaticIntMethod(cls, id);
    if (id && signature[2] == 'V') env_->CallStaticVoidMethod(cls, id);
    EXPECT_FALSE(env_->ExceptionCheck());
    env_->DeleteLocalRef(cls);
    return result;
  }
  bool javaAdVisible() { return callStatic(kAppActivity, "isAdVisible", "()Z") == 1; }

  RecordingObserver rec_;
  JNIEnv* env_ = nullptr;
  std::size_t messagesBefore_ = 0;
};

TEST_F(JvmBridge, TheBannerStartsShownOnBothSides) {
  EXPECT_TRUE(gJavaAdVisibleAtStart);
  EXPECT_TRUE(gAdShowingAtStart);
}

TEST_F(JvmBridge, LookupFillsTheInfoWithoutReporting) {
  JavaMethodInfo info;
  ASSERT_TRUE(JavaBridge::getStaticMethodInfo(info, kAppActivity, "isAdVisible", "()Z"));
  EXPECT_EQ(engine::toJni(info.env), JvmHost::env());
  jclass expected = env_->FindClass(kAppActivity);
  EXPECT_TRUE(env_->IsSameObject(engine::toJni(info.classID), expected));
  env_->DeleteLocalRef(expected);
  EXPECT_EQ(engine::toJni(info.methodID),
            env_->GetStaticMethodID(engine::toJni(info.classID), "isAdVisible", "()Z"));
  EXPECT_STREQ(info.classPath, kAppActivity);
  EXPECT_STREQ(info.methodName, "isAdVisible");
  EXPECT_STREQ(info.signature, "()Z");
  JavaBridge::deleteLocalRef(info.env, info.classID);
  EXPECT_TRUE(rec_.lines.empty());
  EXPECT_TRUE(rec_.events.empty());
}

TEST_F(JvmBridge, AdvertCallsReachJavaAndTheStateFollowsThem) {
  struct Case {
    const char* name;
    std::vector<void (*)()> calls;
    bool showing;
  };
  const Case cases[] = {
      {"hide then show", {&AdmobHelper::hideAd, &AdmobHelper::showAd}, true},
      {"show then hide", {&AdmobHelper::showAd, &AdmobHelper::hideAd}, false},
      {"hide twice", {&AdmobHelper::hideAd, &AdmobHelper::hideAd}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Start both sides from the opposite of the expected end, so only real calls get there.
    AdmobHelper::isAdShowing = !c.showing;
    callStatic(kAppActivity, c.showing ? "hideAd" : "showAd", "()V");
    ASSERT_EQ(javaAdVisible(), !c.showing);
    rec_.events.clear();

    std::vector<JavaEvent> expected;
    for (void (*call)() : c.calls) {
      call();
      const char* name = call == &AdmobHelper::showAd ? "showAd" : "hideAd";
      expected.push_back({kAppActivity, name, "()V", true});
    }
    EXPECT_EQ(AdmobHelper::isAdShowing, c.showing);
    EXPECT_EQ(javaAdVisible(), c.showing);
    EXPECT_EQ(rec_.events, expected);
  }
  EXPECT_TRUE(rec_.lines.empty()) << rec_.lines.front();
}

TEST_F(JvmBridge, MissingHideAdLeavesTheBannerAlone) {
  AppActivityClassName = kShowOnly;
  AdmobHelper::isAdShowing = true;
  AdmobHelper::hideAd();
  EXPECT_TRUE(AdmobHelper::isAdShowing);
  EXPECT_FALSE(env_->ExceptionCheck());
  ASSERT_EQ(rec_.lines.size(), 1u);
  EXPECT_EQ(rec_.lines[0].priority, engine::kLogError);
  EXPECT_EQ(rec_.lines[0].tag, "JavaBridge");
  EXPECT_THAT(rec_.lines[0].text,
              HasSubstr(std::string("static method hideAd ()V not found on ") + kShowOnly));
  EXPECT_EQ(rec_.events, (std::vector<JavaEvent>{{kShowOnly, "hideAd", "()V", false}}));

  // The class itself is there: its showAd is found and really called.
  const jint shownBefore = callStatic(kShowOnly, "shownCount", "()I");
  AdmobHelper::isAdShowing = false;
  AdmobHelper::showAd();
  EXPECT_TRUE(AdmobHelper::isAdShowing);
  EXPECT_EQ(callStatic(kShowOnly, "shownCount", "()I"), shownBefore + 1);
  EXPECT_EQ(rec_.lines.size(), 1u);
}

TEST_F(JvmBridge, FailedLookupsClearTheExceptionAndLogOneLine) {
  struct Case {
    const char* name;
    const char* classPath;
    const char* method;
    const char* signature;
    const char* javaError;
  };
  const Case cases[] = {
      {"no such class", kMissing, "hideAd", "()V", "java.lang.NoClassDefFoundError"},
      {"no such method", kShowOnly, "hideAd", "()V", "java.lang.NoSuchMethodError"},
      {"wrong signature", kAppActivity, "hideAd", "(I)V", "java.lang.NoSuchMethodError"},
      {"instance method", "java/lang/Object", "hashCode", "()I", "java.lang.NoSuchMethodError"},
      {"static initializer throws", kBrokenInit, "showAd", "()V",
       "java.lang.ExceptionInInitializerError"},
      // Once its initializer has failed, the class stays unusable, with another error.
      {"class failed to initialize", kBrokenInit, "showAd", "()V",
       "java.lang.NoClassDefFoundError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec_.lines.clear();
    rec_.events.clear();
    JavaMethodInfo info;
    EXPECT_FALSE(JavaBridge::getStaticMethodInfo(info, c.classPath, c.method, c.signature));
    EXPECT_FALSE(env_->ExceptionCheck());
    EXPECT_EQ(info.classID, nullptr);
    EXPECT_EQ(info.methodID, nullptr);
    ASSERT_EQ(rec_.lines.size(), 1u);
    EXPECT_EQ(rec_.lines[0].priority, engine::kLogError);
    EXPECT_EQ(rec_.lines[0].tag, "JavaBridge");
    const std::string& text = rec_.lines[0].text;
    EXPECT_THAT(text, HasSubstr(std::string("static method ") + c.method + " " + c.signature +
                                " not found on " + c.classPath));
    EXPECT_THAT(text, HasSubstr(c.javaError));
    EXPECT_EQ(rec_.events, (std::vector<JavaEvent>{{c.classPath, c.method, c.signature, false}}));
  }
}

TEST_F(JvmBridge, AThrowingMethodLeavesNoPendingException) {
  struct Case {
    void (*call)();
    const char* method;
    const char* description;
  };
  const Case cases[] = {
      {&AdmobHelper::hideAd, "hideAd", "java.lang.RuntimeException: banner service gone"},
      {&AdmobHelper::showAd, "showAd",
       "org.partygame.test.ThrowingActivity$UndescribableException (its toString() failed)"},
  };
  AppActivityClassName = kThrowing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    rec_.lines.clear();
    rec_.events.clear();
    c.call();
    EXPECT_FALSE(env_->ExceptionCheck());
    ASSERT_EQ(rec_.lines.size(), 1u);
    EXPECT_EQ(rec_.lines[0].priority, engine::kLogError);
    EXPECT_EQ(rec_.lines[0].text, std::string("Java method ") + kThrowing + "." + c.method +
                                      " ()V threw: " + c.description);
    EXPECT_EQ(rec_.events, (std::vector<JavaEvent>{{kThrowing, c.method, "()V", false}}));
  }
  // The lookups succeeded and the calls were made, so the helper took them as done.
  EXPECT_TRUE(AdmobHelper::isAdShowing);
  AdmobHelper::hideAd();
  EXPECT_FALSE(AdmobHelper::isAdShowing);
}

TEST_F(JvmBridge, AThreadOutsideTheJvmGetsNoEnvironment) {
  bool found = true;
  std::thread other([&found] {
    JavaMethodInfo info;
    found = JavaBridge::getStaticMethodInfo(info, kAppActivity, "hideAd", "()V");
  });
  other.join();
  EXPECT_FALSE(found);
  ASSERT_EQ(rec_.lines.size(), 1u);
  EXPECT_THAT(rec_.lines[0].text, HasSubstr("not attached to the JVM"));
  EXPECT_EQ(rec_.events, (std::vector<JavaEvent>{{kAppActivity, "hideAd", "()V", false}}));
}

// All of the bridge's paths, many times over inside one local frame of small capacity: a
// single local reference left behind per round piles up past -Xcheck:jni's threshold and
// makes it warn, which fails the test in TearDown.
TEST_F(JvmBridge, ThousandsOfCallsLeaveNoLocalReference) {
  constexpr int kRounds = 2000;
  ASSERT_EQ(env_->PushLocalFrame(16), JNI_OK);
  for (int i = 0; i < kRounds; ++i) {
    AppActivityClassName = kAppActivity;
    AdmobHelper::hideAd();
    AdmobHelper::showAd();
    AppActivityClassName = kShowOnly;
    AdmobHelper::hideAd();
    AppActivityClassName = kThrowing;
    AdmobHelper::hideAd();
    AdmobHelper::showAd();
    JavaMethodInfo info;
    JavaBridge::getStaticMethodInfo(info, kMissing, "hideAd", "()V");
    JavaBridge::getStaticMethodInfo(info, kBrokenInit, "showAd", "()V");
  }
  env_->PopLocalFrame(nullptr);
  EXPECT_THAT(newJvmMessages(), testing::Not(HasSubstr("JNI local refs")));
  EXPECT_EQ(rec_.events.size(), 7u * kRounds);
  EXPECT_EQ(rec_.lines.size(), 5u * kRounds);
  EXPECT_TRUE(javaAdVisible());
}

// The check above can fail: the same frame with the caller forgetting deleteLocalRef.
TEST_F(JvmBridge, ALeakedLocalReferenceIsCaught) {
  ASSERT_EQ(env_->PushLocalFrame(16), JNI_OK);
  for (int i = 0; i < 100; ++i) {
    JavaMethodInfo info;
    ASSERT_TRUE(JavaBridge::getStaticMethodInfo(info, kAppActivity, "hideAd", "()V"));
  }
  env_->PopLocalFrame(nullptr);
  EXPECT_THAT(newJvmMessages(), HasSubstr("JNI local refs"));
  messagesBefore_ = JvmHost::messages().size();  // expected here; not a failure in TearDown
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the names needs no JVM (nor the sanitizer settings ctest gives the real runs).
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!JvmHost::start(PARTYGAME_TEST_CLASS_PATH, {"-Xcheck:jni"})) {
    std::fprintf(stderr, "could not start the JVM\n");
    return 1;
  }
  if (!JvmHost::messages().empty()) {
    std::fprintf(stderr, "the JVM printed at start-up; failing\n");
    return 1;
  }
  JNIEnv* env = JvmHost::env();
  jclass activity = env->FindClass(kAppActivity);
  jmethodID isAdVisible =
      activity ? env->GetStaticMethodID(activity, "isAdVisible", "()Z") : nullptr;
  if (!isAdVisible) {
    std::fprintf(stderr, "%s.isAdVisible()Z is not there\n", kAppActivity);
    return 1;
  }
  gJavaAdVisibleAtStart = env->CallStaticBooleanMethod(activity, isAdVisible);
  if (env->ExceptionCheck()) return 1;
  env->DeleteLocalRef(activity);
  gAdShowingAtStart = AdmobHelper::isAdShowing;

  const int rc = RUN_ALL_TESTS();
  JvmHost::stop();
  return rc;
}
