// Start-up entry, launch, lifecycle and the shared record.
#include <map>
#include <string>

#include "game/app/PartyApp.h"
#include "engine/Application.h"
#include "engine/View.h"
#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

using engine::SceneManager;

// The start-up entry as the platform calls it; the application object it makes.
PartyApp& startApp() {
  // The entry point creates the application and registers it, which is why the next line can fetch
  // it from Application::instance().
  engineAppMain(nullptr);
  auto* app = dynamic_cast<PartyApp*>(engine::Application::instance());
  EXPECT_NE(app, nullptr);
  return *app;
}

class AppTest : public ScreensFixture {
 protected:
  // A device whose platform made its own view (as Android does) with no design resolution on
  // it yet: whatever the window size becomes is the launch's doing.
  void deviceView(int w, int h) {
    // The engine must be set up first, since the new view replaces the one that set-up leaves.
    // useDevice also clears the recorded events, so tests count from zero.
    useDevice(w, h);
    SceneManager::instance().setView(
        engine::View::create("device", engine::Rect(0, 0, float(w), float(h))));
  }
};

TEST_F(AppTest, StartupEntryLogsOneLineAndRegistersTheApplication) {
  startApp();
  ASSERT_EQ(events.count("log"), 1u);
  const auto line = events.ofType("log")[0];
  EXPECT_EQ(line.a, "engineAppMain");
  EXPECT_EQ(line.b, "main");
  EXPECT_NE(engine::sharedFieldsProvider(), nullptr);
}

// The design width stays 540 and the height follows the screen's shape: 1080 x 2400 gives 2400 *
// 540 / 1080 = 1200, and 768 x 1024 gives 1024 * 540 / 768 = 720.
struct ScreenCase {
  int screenWidth, screenHeight;
  float winWidth, winHeight;
};

TEST_F(AppTest, LaunchKeepsTheFullWidthAndDerivesTheHeight) {
  const ScreenCase cases[] = {
      {1080, 1920, 540, 960},
      {720, 1280, 540, 960},
      {1080, 2400, 540, 1200},
      {768, 1024, 540, 720},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
    deviceView(c.screenWidth, c.screenHeight);
    // Makes sure the window does not have the expected size beforehand, or the checks after the
    // launch would prove nothing.
    ASSERT_NE(win(), engine::Size(c.winWidth, c.winHeight));
    PartyApp& app = startApp();
    SceneManager& sm = SceneManager::instance();
    // Statistics on and a half-second interval are the opposite of what the launch must leave, so
    // the later checks show that it sets both.
    sm.setDisplayStats(true);
    sm.setAnimationInterval(0.5);

    EXPECT_TRUE(app.onLaunchFinished());
    EXPECT_EQ(sm.view()->name(), "device");  // the platform's view is kept
    EXPECT_EQ(sm.view()->policy(), engine::ResolutionPolicy::FixedWidth);
    EXPECT_EQ(win(), engine::Size(c.winWidth, c.winHeight));
    EXPECT_EQ(shared().winSize, engine::Size(c.winWidth, c.winHeight));
    EXPECT_FALSE(sm.displayStats());
    // The interval is computed in float and then widened. Comparing with a plain double 1.0 / 60
    // would fail on the rounding.
    EXPECT_EQ(sm.animationInterval(), double(1.0f / 60));
    ASSERT_EQ(screenName(), "HelloWorld");
    auto* title = static_cast<HelloWorld*>(screen());
    EXPECT_EQ(title->winWidth, int(c.winWidth));
    EXPECT_EQ(title->winHeight, int(c.winHeight));
    ASSERT_EQ(events.count("scene"), 1u);
    EXPECT_EQ(events.ofType("scene")[0].a, "HelloWorld");
  }
}

TEST_F(AppTest, LaunchWithoutAViewMakesTheGamesOwn) {
  SceneManager& sm = SceneManager::instance();
  // With no view from the platform, the launch has to create one itself, named "game" and 540 x
  // 960 in size.
  sm.setView(nullptr);
  ASSERT_TRUE(startApp().onLaunchFinished());
  ASSERT_NE(sm.view(), nullptr);
  EXPECT_EQ(sm.view()->name(), "game");
  EXPECT_EQ(sm.view()->zoom(), 1.0f);
  EXPECT_EQ(sm.view()->frameSize(), engine::Size(540, 960));
  EXPECT_EQ(win(), engine::Size(540, 960));
  EXPECT_EQ(screenName(), "HelloWorld");
}

TEST_F(AppTest, ContextAttributesAreTheSixValues) {
  engine::ContextAttributes other;
  // Ones differ from all the expected values, so none can pass merely by being left over from
  // before.
  other.red = other.green = other.blue = other.alpha = other.depth = other.stencil = 1;
  engine::View::setContextAttributes(other);
  startApp().initContextAttributes();
  const engine::ContextAttributes a = engine::View::contextAttributes();
  EXPECT_EQ(a.red, 8);
  EXPECT_EQ(a.green, 8);
  EXPECT_EQ(a.blue, 8);
  EXPECT_EQ(a.alpha, 8);
  EXPECT_EQ(a.depth, 24);
  EXPECT_EQ(a.stencil, 8);
}

TEST_F(AppTest, BackgroundFreezesTheTitleAndForegroundContinuesIt) {
  PartyApp& app = startApp();
  app.onLaunchFinished();
  // Child 0 is the background and child 1 the first word, whose fall takes 60 frames.
  const engine::Node* firstWord = screen()->children()[1].get();
  step(30);
  const engine::Vec2 halfway = firstWord->position();
  // Taken before the pause, so that any event recorded by either lifecycle call changes the count.
  const size_t eventsBefore = events.events.size();

  app.onEnterBackground();
  EXPECT_FALSE(SceneManager::instance().isAnimating());
  // Twice the length of the whole fall: if the animation still ran, the word would have landed by
  // now.
  step(120);
  EXPECT_EQ(firstWord->position(), halfway);
  // Neither call touches the sound: no music or effect is paused or resumed by the game.
  app.onEnterForeground();
  EXPECT_TRUE(SceneManager::instance().isAnimating());
  EXPECT_EQ(events.events.size(), eventsBefore);

  // 30 frames before the pause and 29 after make 59, one short of landing. The 120 frames spent in
  // the background do not count, and the next step completes the second.
  step(29);
  EXPECT_NE(firstWord->position(), engine::Vec2(270, 670));
  step(1);
  EXPECT_EQ(firstWord->position(), engine::Vec2(270, 670));
  // The second title sound comes after one second of running frames, not of wall time.
  EXPECT_EQ(events.count("sound", "music/text.mp3"), 2u);
}

// Collects what a dump would show of the shared record.
class FieldRecorder : public engine::FieldWriter {
 public:
  std::map<std::string, std::string> fields;
  void field(const char* name, int v) override { fields[name] = std::to_string(v); }
  void field(const char* name, bool v) override { fields[name] = v ? "true" : "false"; }
  void field(const char* name, double v) override { fields[name] = std::to_string(v); }
  // Keeps just the number of integers, not their values.
  void field(const char* name, const int*, size_t n) override {
    fields[name] = "ints" + std::to_string(n);
  }
  void field(const char* name, const double* v, size_t n) override {
    std::string s;
    // Values are cut to whole numbers and joined with commas, so a window of 540 x 1200 reads
    // "[540,1200]".
    for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(int(v[i]));
    fields[name] = "[" + s + "]";
  }
};

TEST_F(AppTest, SharedRecordIsOneAndShowsInDumpsOnceMade) {
  startApp();
  const engine::SharedFieldsProvider provider = engine::sharedFieldsProvider();
  ASSERT_NE(provider, nullptr);

  dataSingleton* made = dataSingleton::m_pInstance;
  // Hides the record to imitate the time before it is made. The provider must then return false
  // and must not create one. The pointer is put back afterwards so that the same object serves the
  // rest of the test.
  dataSingleton::m_pInstance = nullptr;
  FieldRecorder none;
  EXPECT_FALSE(provider(none));
  dataSingleton::m_pInstance = made;

  dataSingleton* d = dataSingleton::getInstance();
  EXPECT_EQ(dataSingleton::getInstance(), d);
  EXPECT_EQ(dataSingleton::m_pInstance, d);
  d->safeCount = 7;
  d->hazardCount = 3;
  d->winSize = {540, 1200};
  d->gameType = 4;
  FieldRecorder dump;
  ASSERT_TRUE(provider(dump));
  const std::map<std::string, std::string> expected = {
      {"safeCount", "7"}, {"hazardCount", "3"}, {"winSize", "[540,1200]"}, {"gameType", "4"}};
  // Compares the whole map, so a field too many in the dump fails just as a missing or wrong one
  // does.
  EXPECT_EQ(dump.fields, expected);
}

}  // namespace
}  // namespace screens_test
