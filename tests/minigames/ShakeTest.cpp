#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "game/minigames/Shake.h"
#include "tests/support/EngineFixture.h"

using engine::Ref;
using engine::Vec2;

namespace {

// A node in the running scene, with every position it takes frame by frame.
class ShakeTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto scene = engine::Scene::create();
    node = engine::Layer::create();
    scene->addChild(node);
    run(scene);
  }
  void stepRecording(int frames) {
    for (int i = 0; i < frames; ++i) {
      step();
      seen.push_back(node->position());
    }
  }
  // The largest distance from rest on each axis among the recorded positions.
  Vec2 widest(Vec2 rest) const {
    Vec2 w;
    for (Vec2 p : seen) {
      w.x = std::max(w.x, std::abs(p.x - rest.x));
      w.y = std::max(w.y, std::abs(p.y - rest.y));
    }
    return w;
  }
  Ref<engine::Layer> node;
  std::vector<Vec2> seen;
};

TEST_F(ShakeTest, JittersWithinStrengthAroundRestAndReturnsExactly) {
  struct Case {
    Vec2 rest;
    float sx, sy;
  };
  for (Case c : {Case{{0, 0}, 2, 2}, Case{{100, 50}, 2, 2}, Case{{-30, 7.5f}, 5, 1}}) {
    SCOPED_TRACE(testing::Message() << "rest " << c.rest.x << "," << c.rest.y);
    seen.clear();
    node->setPosition(c.rest);
    node->runAction(Shake::actionWithDuration(1, c.sx, c.sy));
    stepRecording(70);
    EXPECT_EQ(node->position(), c.rest);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    Vec2 w = widest(c.rest);
    EXPECT_LE(w.x, c.sx);
    EXPECT_LE(w.y, c.sy);
    // It does shake, and reaches well out on both sides of the rest.
    EXPECT_GT(w.x, 0.8f * c.sx);
    EXPECT_GT(w.y, 0.8f * c.sy);
    auto below = std::count_if(seen.begin(), seen.end(), [&](Vec2 p) { return p.x < c.rest.x; });
    auto above = std::count_if(seen.begin(), seen.end(), [&](Vec2 p) { return p.x > c.rest.x; });
    EXPECT_GT(below, 15);
    EXPECT_GT(above, 15);
  }
}

TEST_F(ShakeTest, OverlappingShakesLeaveTheNodeAtItsRest) {
  // Two hazards within a second: the second shake starts while the first one jitters.
  for (Vec2 rest : {Vec2(0, 0), Vec2(12, -4)}) {
    seen.clear();
    node->setPosition(rest);
    node->runAction(Shake::actionWithDuration(1, 2));
    stepRecording(30);
    ASSERT_NE(node->position(), rest);  // displaced when the second one starts
    node->runAction(Shake::actionWithDuration(1, 2));
    stepRecording(35);
    // The first has ended; the second still shakes around the same rest.
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    stepRecording(40);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->position(), rest);
    Vec2 w = widest(rest);
    EXPECT_LE(w.x, 2.0f);
    EXPECT_LE(w.y, 2.0f);
  }
}

TEST_F(ShakeTest, StoppedByItsNodeItStillPutsTheNodeBack) {
  node->setPosition(5, 5);
  node->runAction(Shake::actionWithDuration(1, 2));
  step(10);
  node->stopAllActions();
  EXPECT_EQ(node->position(), Vec2(5, 5));
  // A fresh shake after that records the new rest, not the old one.
  node->setPosition(40, 0);
  node->runAction(Shake::actionWithDuration(0.5f, 2));
  step(40);
  EXPECT_EQ(node->position(), Vec2(40, 0));
}

TEST_F(ShakeTest, CloneAndReverseKeepDurationAndStrengthsAndRecordTheirOwnStart) {
  auto original = Shake::actionWithDuration(0.75f, 3, 1.5f);
  EXPECT_FLOAT_EQ(original->duration(), 0.75f);
  EXPECT_FLOAT_EQ(original->shakeDuration, 0.75f);
  for (Ref<engine::Action> copy : {original->clone(), original->reverse()}) {
    auto* shake = dynamic_cast<Shake*>(copy.get());
    ASSERT_NE(shake, nullptr);
    ASSERT_NE(shake, original.get());
    EXPECT_FLOAT_EQ(shake->duration(), 0.75f);
    EXPECT_FLOAT_EQ(shake->shakeDuration, 0.75f);
    EXPECT_FLOAT_EQ(shake->strengthX, 3);
    EXPECT_FLOAT_EQ(shake->strengthY, 1.5f);
    node->setPosition(200, 300);
    node->runAction(copy);
    step(1);
    EXPECT_FLOAT_EQ(shake->initialX, 200);
    EXPECT_FLOAT_EQ(shake->initialY, 300);
    step(50);
    EXPECT_EQ(node->position(), Vec2(200, 300));
  }
}

TEST(FgRangeRand, StaysFromMinToMaxAndCoversIt) {
  struct Range {
    float min, max;
  };
  for (Range r : {Range{-2, 2}, Range{0, 1}, Range{3, 10}, Range{-5, -1}}) {
    float lo = r.max, hi = r.min;
    for (int i = 0; i < 20000; ++i) {
      float v = fgRangeRand(r.min, r.max);
      ASSERT_GE(v, r.min);
      ASSERT_LE(v, r.max);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    float span = r.max - r.min;
    EXPECT_LT(lo, r.min + 0.01f * span);
    EXPECT_GT(hi, r.max - 0.01f * span);
  }
  EXPECT_EQ(fgRangeRand(4, 4), 4);
}

}  // namespace
