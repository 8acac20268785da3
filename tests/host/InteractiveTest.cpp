// The real-time loop, driven by a platform that plays back input events and a clock that
// jumps, as a window's would after a stall. The test game is the one the command line's
// tests use.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/Layer.h"
#include "engine/SceneManager.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "host/Host.h"

using namespace engine;

namespace {

// Plays back input events before given frames and reads the scene at every present.
class PlaybackPlatform : public Platform {
 public:
  std::map<int, std::vector<InputEvent>> script;  // frame number -> events polled before it
  std::vector<float> moverX;                      // at each present
  std::vector<int> touches;                       // the test layer's field, at each present
  double secondsPerFrame = 0.25;
  bool opened = false;

  const char* name() const override { return "playback"; }
  bool open(const PlatformConfig&) override { return opened = true; }
  void close() override { opened = false; }
  bool pollEvent(InputEvent& e) override {
    auto it = script.find(frame_);
    if (it == script.end() || it->second.empty()) return false;
    e = it->second.front();
    it->second.erase(it->second.begin());
    return true;
  }
  void present(const DrawList& frame) override {
    EXPECT_GT(frame.quadCount(), 0u);
    Node* layer = SceneManager::instance().runningScene()->children().at(0).get();
    moverX.push_back(layer->getChildByTag(1)->position().x);
    ++frame_;
  }
  double now() override { return frame_ * secondsPerFrame; }
  bool screenshot(const std::string&) override { return false; }
  void playMusic(const SoundData&, bool) override {}
  void stopMusic() override {}
  void playEffect(const SoundData&, bool, float, float, float) override { ++effects; }
  void vibrate(float) override { ++vibrations; }

  int effects = 0;
  int vibrations = 0;

 private:
  int frame_ = 0;
};

InputEvent event(InputEvent::Type type, float x = 0, float y = 0) {
  InputEvent e;
  e.type = type;
  e.location = {x, y};
  return e;
}

Options testOptions() {
  Options o;
  o.noJava = true;
  o.seed = 1;
  o.assetsDir = PARTYGAME_TEST_RES_DIR;
  return o;
}

using Type = InputEvent::Type;

TEST(InteractiveHost, RoutesInputAndClampsTheStepUntilTheAppEnds) {
  auto owned = std::make_unique<PlaybackPlatform>();
  PlaybackPlatform& p = *owned;
  p.script[2] = {event(Type::TouchDown, 270, 800), event(Type::TouchUp, 270, 800)};
  p.script[3] = {event(Type::TouchDown, 50, 400), event(Type::TouchMove, 60, 400),
                 event(Type::TouchUp, 60, 400)};
  p.script[4] = {event(Type::Background)};
  p.script[7] = {event(Type::Foreground)};
  p.script[9] = {event(Type::Back)};
  testing::internal::CaptureStdout();
  Host host(testOptions(), std::move(owned), /*windowed=*/true);
  ASSERT_TRUE(host.launch("."));
  EXPECT_TRUE(p.opened);
  host.runInteractive();
  const std::string out = testing::internal::GetCapturedStdout();

  // The back key before frame 9 ended the app: frames 0..8 were shown.
  ASSERT_EQ(p.moverX.size(), 9u) << out;
  // Each frame is 0.25 s of real time, clamped to 0.1 s (10 px of the move); the first has
  // no time behind it yet. Frames 4..6 are in the background.
  const std::vector<float> expected = {100, 110, 120, 130, 130, 130, 130, 140, 150};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(p.moverX[i], expected[i], 0.01) << i;
  EXPECT_EQ(p.effects, 1);
  EXPECT_EQ(p.vibrations, 1);
  EXPECT_NE(out.find("\"text\":\"touch at 50 400\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"type\":\"end\""), std::string::npos) << out;
  host.shutdown();
  EXPECT_EQ(SceneManager::instance().runningScene(), nullptr);
}

TEST(InteractiveHost, QuitStopsTheLoop) {
  auto owned = std::make_unique<PlaybackPlatform>();
  PlaybackPlatform& p = *owned;
  p.script[3] = {event(Type::Quit)};
  testing::internal::CaptureStdout();
  Host host(testOptions(), std::move(owned), /*windowed=*/true);
  ASSERT_TRUE(host.launch("."));
  host.runInteractive();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(p.moverX.size(), 3u);
  EXPECT_EQ(out.find("\"type\":\"end\""), std::string::npos) << "quit is not the app's end";
  host.shutdown();
}

// The browser's frame callback plays a script one frame per call: the output must be what a
// loop prints, and each call must advance exactly one frame.
TEST(ScriptedHost, StepsOneFramePerCallWithTheLoopsTimes) {
  Script script;
  std::string message;
  ASSERT_TRUE(script.parseText("wait 0.05\ntap 50 400\nwait 0.05\ndump\nwait 1\n", message))
      << message;
  testing::internal::CaptureStdout();
  Host host(testOptions(), createHeadlessPlatform(), /*windowed=*/false);
  ASSERT_TRUE(host.launch("."));
  host.setScript(&script);
  int calls = 0;
  while (host.frame()) {
    ++calls;
    ASSERT_EQ(host.runner().frames(), calls);
  }
  EXPECT_FALSE(host.frame()) << "a finished script stays finished";
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(calls, 66);
  EXPECT_NE(out.find("{\"t\":0.05,\"type\":\"log\",\"priority\":3,\"tag\":\"test\","
                     "\"text\":\"touch at 50 400\"}"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("{\"t\":0.1,\"type\":\"dump\""), std::string::npos) << out;
  host.shutdown();
}

TEST(ScriptedHost, TakesOnlyTheScriptsInputButStopsWhenTheWindowCloses) {
  auto owned = std::make_unique<PlaybackPlatform>();
  PlaybackPlatform& p = *owned;
  p.script[2] = {event(Type::TouchDown, 50, 400), event(Type::TouchUp, 50, 400)};
  p.script[4] = {event(Type::Quit)};
  Script script;
  std::string message;
  ASSERT_TRUE(script.parseText("wait 0.1\ndump\n", message)) << message;
  testing::internal::CaptureStdout();
  Host host(testOptions(), std::move(owned), /*windowed=*/true);
  ASSERT_TRUE(host.launch("."));
  host.play(script);
  const std::string out = testing::internal::GetCapturedStdout();
  // Shown before the first frame, then after each of the three frames before the quit.
  EXPECT_EQ(p.moverX.size(), 4u);
  EXPECT_EQ(host.runner().frames(), 3);
  EXPECT_EQ(out.find("touch at"), std::string::npos) << out;
  EXPECT_EQ(out.find("\"dump\""), std::string::npos) << out;
  host.shutdown();
}

}  // namespace
