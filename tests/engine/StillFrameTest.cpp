// A frame that looks like the last one shown is neither drawn nor presented; everything that
// changes the picture, or loses what was shown, draws the next frame.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Actions.h"
#include "engine/JavaBridge.h"
#include "engine/SceneManager.h"
#include "engine/ShownFrame.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "tests/engine/Helpers.h"

using namespace engine;
using enginetest::picture;

namespace {

// A platform that shows nothing but counts what it is handed, on a stage the test sets.
class CountingPlatform : public HeadlessPlatform {
 public:
  explicit CountingPlatform(int* presents, FrameStage* stage)
      : presents_(presents), stage_(stage) {}
  void present(const DrawList&) override { ++*presents_; }
  FrameStage stage() override { return *stage_; }
  bool screenshot(const std::string&) override { return true; }

 private:
  int* presents_;
  FrameStage* stage_;
};

// The app's Java part as far as the banner goes: shown or not, as the test says.
class BannerCalls : public JavaCalls {
 public:
  bool findStaticMethod(JavaMethodInfo&, std::string& why) override {
    why = "not here";
    return false;
  }
  bool callStaticVoidMethod(const JavaMethodInfo&) override { return false; }
  void deleteLocalRef(JavaEnv*, JavaObject*) override {}
  bool adVisible() override { return shown; }
  bool shown = false;
};

class StillFrames : public enginetest::RunningScene {
 protected:
  void SetUp() override {
    RunningScene::SetUp();
    stage.width = 1080;
    stage.height = 1920;
    runner.setPlatform(std::make_unique<CountingPlatform>(&presents, &stage));
    runner.setDraws(true);
    ASSERT_TRUE(runner.openPlatform(PlatformConfig()));
    sprite = Sprite::createWithTexture(tex, Rect(0, 0, 10, 10));
    sprite->setPosition(100, 100);
    layer->addChild(sprite);
    JavaBridge::setCalls(&banner);
    frame();
  }
  void TearDown() override {
    JavaBridge::setCalls(nullptr);
    RunningScene::TearDown();
  }
  // One frame as a platform's loop runs it; whether it was presented.
  bool frame() {
    const int before = presents;
    runner.stepFixed();
    runner.present();
    EXPECT_EQ(runner.lastFrameSkipped(), presents == before);
    return presents > before;
  }

  int presents = 0;
  FrameStage stage;
  BannerCalls banner;
  Ref<Texture> tex = picture(10, 10, "a.png");
  Ref<Sprite> sprite;
};

TEST_F(StillFrames, AStillScreenIsPresentedOnceAndCounted) {
  EXPECT_EQ(presents, 1);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(frame());
  EXPECT_EQ(runner.presentedFrames(), 1);
  EXPECT_EQ(runner.skippedFrames(), 10);
  // The engine ticks on while nothing is drawn: an action runs its course, and its frames
  // are shown, then none once it has ended.
  sprite->runAction(MoveBy::create(0.1f, {50, 0}));
  int shown = 0;
  for (int i = 0; i < 12; ++i) shown += frame();
  EXPECT_EQ(sprite->position().x, 150);
  EXPECT_EQ(shown, 6);
  EXPECT_FALSE(frame());
}

// Each change to a quad, or to what lies around the quads, is a new picture.
TEST_F(StillFrames, EveryPartOfThePictureCounts) {
  const Ref<Texture> other = picture(10, 10, "b.png");
  const Ref<Texture> twin = picture(10, 10, "a.png");  // the same name, another picture
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"position", [&] { sprite->setPosition(101, 100); }},
      {"a fraction of a pixel", [&] { sprite->setPosition(100, 100.001f); }},
      {"scale", [&] { sprite->setScale(1.5f); }},
      {"rotation", [&] { sprite->setRotation(10); }},
      {"opacity", [&] { sprite->setOpacity(200); }},
      {"hidden", [&] { sprite->setVisible(false); }},
      {"texture", [&] { sprite->setTexture(other); }},
      {"a twin texture", [&] { sprite->setTexture(twin); }},
      {"texture rectangle", [&] { sprite->setTextureRect(Rect(0, 0, 5, 10)); }},
      {"a quad more", [&] { layer->addChild(Sprite::createWithTexture(tex)); }},
      {"drawing order", [&] { sprite->setLocalZOrder(1); }},
      {"drawable size", [&] { stage.width = 720; }},
      {"clear colour",
       [&] {
         stage.clear = {10, 0, 0, 255};
       }},
      {"banner strip", [&] { banner.shown = true; }},
      {"output lost", [&] { ++stage.losses; }},
      {"screenshot", [&] { runner.screenshot("x.png"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same still picture.
    sprite->removeFromParent();
    layer->removeAllChildren();
    sprite = Sprite::createWithTexture(tex, Rect(0, 0, 10, 10));
    sprite->setPosition(100, 100);
    layer->addChild(sprite);
    // Another picture on top, in the same place: only the order tells the two frames apart.
    auto top = Sprite::createWithTexture(other, Rect(0, 0, 10, 10));
    top->setPosition(100, 100);
    layer->addChild(top);
    stage = FrameStage();
    banner.shown = false;
    stage.width = 1080;
    stage.height = 1920;
    frame();
    ASSERT_FALSE(frame());
    c.change();
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
  }
}

// A bird flying on past the edge changes no pixel.
TEST_F(StillFrames, QuadsWhollyOutsideTheWindowDoNotCount) {
  const Size win = SceneManager::instance().winSize();
  auto bird = Sprite::createWithTexture(tex, Rect(0, 0, 10, 10));
  bird->setAnchorPoint({0, 0});
  bird->setPosition(win.width - 5, 500);  // half in the window
  layer->addChild(bird);
  EXPECT_TRUE(frame());
  bird->setPosition(win.width, 500);  // its left edge on the window's: wholly out
  EXPECT_TRUE(frame());
  for (float x : {win.width + 40, win.width + 400, -500.0f}) {
    bird->setPosition(x, 500);
    EXPECT_FALSE(frame()) << x;
  }
  bird->setPosition(-9, 500);  // a pixel's column back in, on the left
  EXPECT_TRUE(frame());
  bird->setPosition(100, win.height);
  EXPECT_TRUE(frame());
  bird->setPosition(100, -10);
  EXPECT_FALSE(frame());
}

TEST_F(StillFrames, ADensityChangeRedraws) {
  auto stone = Sprite::create("egg/egg_1.png");
  layer->addChild(stone);
  frame();
  ASSERT_FALSE(frame());
  TextureCache& cache = SceneManager::instance().textureCache();
  const int density = cache.density();
  cache.setDensity(density == 1 ? 2 : 1);
  ASSERT_NE(cache.density(), density);
  EXPECT_TRUE(frame());
  EXPECT_FALSE(frame());
}

TEST_F(StillFrames, DrawingEveryFramePresentsEachOne) {
  runner.setDrawEveryFrame(true);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(frame());
  runner.setDrawEveryFrame(false);
  EXPECT_FALSE(frame());
}

}  // namespace
