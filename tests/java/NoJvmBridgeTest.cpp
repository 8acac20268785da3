// The bridge in a process that never had a JVM (the headless host, a test): every lookup
// fails the same way, visibly, and the advert state is left as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ads/AdmobHelper.h"
#include "engine/JavaBridge.h"
#include "engine/Log.h"
#include "tests/java/RecordingObserver.h"

using engine::JavaBridge;
using engine::JavaMethodInfo;
using testing::HasSubstr;

namespace {

class NoJvm : public testing::Test {
 protected:
  // The engine gets the address of a member, so it has to be cleared in TearDown, which runs while
  // the fixture still exists; otherwise the observer would dangle once rec_ is destroyed.
  void SetUp() override { engine::setObserver(&rec_); }
  void TearDown() override { engine::setObserver(nullptr); }
  RecordingObserver rec_;
};

TEST_F(NoJvm, EveryLookupFailsWithOneLine) {
  EXPECT_EQ(JavaBridge::calls(), nullptr);
  struct Case {
    const char* classPath;
    const char* method;
    const char* signature;
  };
  // The third row names a different class but expects the same ": no JVM" ending, so the missing
  // JVM is reported ahead of anything about the class.
  const Case cases[] = {
      {"org/partygame/app/AppActivity", "hideAd", "()V"},
      {"org/partygame/app/AppActivity", "isAdVisible", "()Z"},
      {"org/partygame/test/NoSuchActivity", "showAd", "()V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Clearing per case makes the size and event checks below count one lookup, not the sum of the
    // loop so far.
    rec_.lines.clear();
    rec_.events.clear();
    JavaMethodInfo info;
    EXPECT_FALSE(JavaBridge::getStaticMethodInfo(info, c.classPath, c.method, c.signature));
    EXPECT_EQ(info.env, nullptr);
    EXPECT_EQ(info.classID, nullptr);
    ASSERT_EQ(rec_.lines.size(), 1u);
    EXPECT_EQ(rec_.lines[0].priority, engine::kLogError);
    EXPECT_EQ(rec_.lines[0].tag, "JavaBridge");
    EXPECT_EQ(rec_.lines[0].text, std::string("static method ") + c.method + " " + c.signature +
                                      " not found on " + c.classPath + ": no JVM");
    EXPECT_EQ(rec_.events, (std::vector<JavaEvent>{{c.classPath, c.method, c.signature, false}}));
  }
}

TEST_F(NoJvm, AdvertCallsLeaveTheStateAsItWas) {
  struct Case {
    void (*call)();
    const char* method;
    bool showing;
  };
  // Both starting values are tried for both calls. A call that wrongly set the flag would show in
  // hideAd from true and showAd from false; the other two rows catch one that toggles it.
  const Case cases[] = {
      {&AdmobHelper::hideAd, "hideAd", true},
      {&AdmobHelper::hideAd, "hideAd", false},
      {&AdmobHelper::showAd, "showAd", false},
      {&AdmobHelper::showAd, "showAd", true},
  };
  // This has to come before the loop, which overwrites the static flag. The last case sets it to
  // true, so the test ends with the value it began with.
  EXPECT_TRUE(AdmobHelper::isAdShowing) << "the banner starts shown";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    rec_.lines.clear();
    rec_.events.clear();
    AdmobHelper::isAdShowing = c.showing;
    c.call();
    EXPECT_EQ(AdmobHelper::isAdShowing, c.showing);
    ASSERT_EQ(rec_.lines.size(), 1u);
    EXPECT_THAT(rec_.lines[0].text,
                HasSubstr(std::string(c.method) + " ()V not found on " + AppActivityClassName));
    EXPECT_EQ(rec_.events,
              (std::vector<JavaEvent>{{AppActivityClassName, c.method, "()V", false}}));
  }
}

TEST_F(NoJvm, ACallWithoutALookupIsReportedNotMade) {
  // A default info carries empty strings, hence the blank event below. The single line expected
  // covers both calls, so deleting a null reference with a null environment must log nothing.
  JavaBridge::callStaticVoidMethod(JavaMethodInfo{});
  JavaBridge::deleteLocalRef(nullptr, nullptr);
  ASSERT_EQ(rec_.lines.size(), 1u);
  EXPECT_THAT(rec_.lines[0].text, HasSubstr("without a successful lookup"));
  EXPECT_EQ(rec_.events, (std::vector<JavaEvent>{{"", "", "", false}}));
}

}  // namespace
