#include <gtest/gtest.h>

#include "engine/Actions.h"
#include "engine/ImageButton.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Stage.h"
#include "engine/View.h"
#include "tests/engine/Helpers.h"

using namespace engine;

namespace {

TEST(FixedWidth, DesignHeightFollowsTheScreen) {
  struct Case {
    float w, h;
    float designHeight;
  };
  // Height is 540 * h / w with the fraction taken up: 600x1024 gives 921.6 and so 922, 1920x1080
  // gives 303.75 and so 304. For 8192x1 the quotient is about 0.07, where rounding to nearest
  // would leave a height of 0 instead of 1.
  const Case cases[] = {
      {1080, 1920, 960},  {720, 1280, 960}, {1080, 2400, 1200}, {768, 1024, 720},
      {1440, 3200, 1200}, {600, 1024, 922}, {1920, 1080, 304},  {1, 1, 540},
      {8192, 8192, 540},  {8192, 1, 1},     {1, 8192, 4423680},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    auto v = View::create("device", Rect(0, 0, c.w, c.h));
    v->setDesignResolutionSize(540, 960, ResolutionPolicy::FixedWidth);
    EXPECT_EQ(v->designSize(), Size(540, c.designHeight));
    EXPECT_FLOAT_EQ(v->scaleX(), c.w / 540);
    EXPECT_EQ(fixedWidthDesignSize({c.w, c.h}, 540), Size(540, c.designHeight));
  }
}

class FixedWidthScreens : public testing_support::EngineFixture {};

TEST_F(FixedWidthScreens, WindowSizeAndLayersFollowTheDevice) {
  setUpEngine(1080, 2400);
  EXPECT_EQ(win(), Size(540, 1200));
  EXPECT_EQ(Layer::create()->contentSize(), Size(540, 1200));
  setUpEngine(768, 1024);
  EXPECT_EQ(win(), Size(540, 720));
}

// Two screens, each a scene with one counted node that runs an action, a scheduled
// callback and a menu, as real screens have.
class Screens : public testing_support::EngineFixture {
 protected:
  struct Screen {
    Ref<Scene> scene;
    Node* node = nullptr;  // borrowed: the scene owns it
    int ticks = 0;
  };
  void build(Screen& s, int* destroyed) {
    s.scene = Scene::create();
    auto layer = Layer::create();
    s.scene->addChild(layer);
    auto n = make<enginetest::CountedNode>(destroyed);
    // Goes in before the menu, because the tests find this node as the first child of the scene's
    // first layer.
    layer->addChild(n);
    n->runAction(MoveTo::create(1, {60, 0}));
    n->schedule(
        "tick", [&s](float) { ++s.ticks; }, 0.5f);
    // A running screen's menu accounts for one event listener, so a count of 1 after a swap shows
    // that the old screen's is gone.
    layer->addChild(
        Menu::create({ImageButton::create("common/back.png", "common/back_2.png", [](Node*) {})}));
    s.node = n.get();
  }
  SceneManager& sm() { return SceneManager::instance(); }
  // Members, not a test's locals: the scene manager holds the running screen, whose node
  // counts into these and whose timer writes into its Screen, until the fixture tears down.
  int destroyedA = 0, destroyedB = 0, destroyedC = 0;
  Screen a, b, c;
};

TEST_F(Screens, ReplaceTakesEffectBeforeTheNextUpdateAndReleasesTheOldScene) {
  build(a, &destroyedA);
  run(a.scene);
  step(30);
  build(b, &destroyedB);
  EXPECT_EQ(b.node->position(), Vec2(0, 0));
  sm().replaceScene(b.scene);
  EXPECT_EQ(scene(), a.scene.get());  // not yet
  // With the test's references dropped, the scene manager alone keeps both scenes alive, so
  // destroyedA shows when it lets go. After the swap a.node dangles, while a.ticks stays readable
  // because it lives in the fixture.
  a.scene.reset();
  b.scene.reset();
  step(1);
  EXPECT_EQ(destroyedA, 1);
  EXPECT_EQ(destroyedB, 0);
  EXPECT_NEAR(b.node->position().x, 1, 1e-4);  // it has advanced by exactly one frame
  step(59);
  EXPECT_EQ(b.node->position(), Vec2(60, 0));
  EXPECT_EQ(a.ticks, 1);
  EXPECT_EQ(b.ticks, 2);
  EXPECT_EQ(sm().eventDispatcher().listenerCount(), 1u);
  ASSERT_EQ(events.count("scene"), 2u);
  EXPECT_EQ(events.ofType("scene")[1].b, "none");
}

TEST_F(Screens, OnlyTheLastOfTwoReplacementsShowsAndTheOtherIsReleased) {
  build(a, &destroyedA);
  run(a.scene);
  build(b, &destroyedB);
  build(c, &destroyedC);
  sm().replaceScene(b.scene);
  sm().replaceScene(c.scene);
  a.scene.reset();
  b.scene.reset();
  c.scene.reset();
  step(60);
  EXPECT_EQ(scene()->children()[0]->children()[0].get(), c.node);
  EXPECT_EQ(destroyedA, 1);
  EXPECT_EQ(destroyedB, 1);
  EXPECT_EQ(b.ticks, 0);
  // The move in c has finished after its 60 frames, and the one in b went with its scene without
  // ever running.
  EXPECT_EQ(sm().actionManager().totalActions(), 0u);
  EXPECT_EQ(sm().eventDispatcher().listenerCount(), 1u);
}

TEST_F(Screens, FadeRunsTheIncomingSceneAtOnceAndReleasesTheOldOneAtItsEnd) {
  build(a, &destroyedA);
  run(a.scene);
  build(b, &destroyedB);
  sm().replaceScene(b.scene, 1.0f);
  a.scene.reset();
  b.scene.reset();
  EXPECT_EQ(events.count("scene"), 1u);  // announced when it takes effect
  step(1);
  EXPECT_TRUE(sm().inTransition());
  EXPECT_EQ(scene()->children()[0]->children()[0].get(), b.node);
  EXPECT_NEAR(b.node->position().x, 1, 1e-4);
  // Reaches frame 59 of the 60 in a one-second fade: the old scene must still be alive, and the
  // next frame releases it.
  step(58);
  EXPECT_EQ(destroyedA, 0);
  EXPECT_TRUE(sm().inTransition());
  step(1);
  EXPECT_FALSE(sm().inTransition());
  EXPECT_EQ(destroyedA, 1);
  EXPECT_EQ(b.node->position(), Vec2(60, 0));
  EXPECT_EQ(b.ticks, 2);
  const auto scenes = events.ofType("scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[1].b, "fade");
  EXPECT_DOUBLE_EQ(scenes[1].number, 1.0);
}

TEST_F(Screens, StoppedLoopFreezesEverythingAndStartingGoesOnFromThere) {
  build(a, &destroyedA);
  run(a.scene);
  build(b, &destroyedB);
  sm().replaceScene(b.scene, 1.0f);
  step(20);
  const Vec2 at = b.node->position();
  sm().stopAnimation();
  EXPECT_FALSE(sm().isAnimating());
  step(500);
  EXPECT_EQ(b.node->position(), at);
  EXPECT_EQ(b.ticks, 0);
  EXPECT_TRUE(sm().inTransition());
  // The veil is measured against half the fade, 30 of its 60 frames, so 20 frames in it stands at
  // 20/30; the 500 stopped steps add nothing.
  EXPECT_NEAR(sm().transitionVeil(), 20 / 30.0, 1e-4);
  sm().startAnimation();
  step(39);
  EXPECT_TRUE(sm().inTransition());
  EXPECT_LT(b.node->position().x, 60);
  EXPECT_EQ(b.ticks, 1);
  step(1);
  EXPECT_FALSE(sm().inTransition());
  EXPECT_EQ(b.node->position(), Vec2(60, 0));
  EXPECT_EQ(b.ticks, 2);
}

TEST_F(Screens, EndIsToldOnce) {
  build(a, &destroyedA);
  run(a.scene);
  sm().end();
  sm().end();
  EXPECT_TRUE(sm().endRequested());
  EXPECT_EQ(events.count("end"), 1u);
}

}  // namespace
