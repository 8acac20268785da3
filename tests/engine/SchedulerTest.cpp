/*
 * Checks to the exact frame when scheduled callbacks fire as nodes enter and leave the scene, are
 * paused, or are unscheduled or destroyed from inside a callback. At 60 frames a second the 2.4 s
 * beat is 144 frames, and time spent paused or off the scene is left out of that count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/SceneManager.h"
#include "engine/Scheduler.h"
#include "tests/engine/Helpers.h"

using namespace engine;

namespace {

class Schedules : public enginetest::RunningScene {
 protected:
  void SetUp() override {
    RunningScene::SetUp();
    node = Node::create();
    layer->addChild(node);
  }
  // Schedules the dog's beat: every 2.4 s, recording the frame in which it fires.
  void scheduleBeat(Node* on, const char* key = "beat") {
    on->schedule(
        key,
        [this](float interval) {
          // The frame being stepped is not yet counted in frames, hence the + 1: the first beat
          // records 144, not 143.
          fired.push_back(frames + 1);
          intervals.push_back(interval);
        },
        2.4f);
  }
  Scheduler& scheduler() { return SceneManager::instance().scheduler(); }
  Ref<Node> node;
  std::vector<int> fired;
  std::vector<float> intervals;
};

TEST_F(Schedules, FiresEveryIntervalWithNoInitialDelay) {
  scheduleBeat(node.get());
  step(1000);
  EXPECT_EQ(fired, (std::vector<int>{144, 288, 432, 576, 720, 864}));
  for (float i : intervals) EXPECT_FLOAT_EQ(i, 2.4f);
}

TEST_F(Schedules, CountsOnlyWhileTheNodeRuns) {
  auto outside = Node::create();
  scheduleBeat(outside.get());
  step(200);
  EXPECT_TRUE(fired.empty());
  layer->addChild(outside);
  step(100);
  // Taken off the screen without clean-up, it holds its count until it is back.
  outside->removeFromParent(false);
  step(300);
  EXPECT_TRUE(fired.empty());
  layer->addChild(outside);
  step(43);
  EXPECT_TRUE(fired.empty());
  step(1);
  // The 100 frames before the removal and 44 after it make 144; the 200 and 300 spent outside only
  // shift the firing to frame 644.
  EXPECT_EQ(fired, std::vector<int>{644});
}

TEST_F(Schedules, RemovalWithCleanUpEndsTheCallbackForGood) {
  scheduleBeat(node.get());
  step(100);
  node->removeFromParent();
  layer->addChild(node);
  step(1000);
  EXPECT_TRUE(fired.empty());
}

TEST_F(Schedules, PauseHoldsTheCountAndResumeGoesOnFromThere) {
  scheduleBeat(node.get());
  step(100);
  scheduler().pauseTarget(node.get());
  EXPECT_TRUE(scheduler().isTargetPaused(node.get()));
  step(500);
  EXPECT_TRUE(fired.empty());
  scheduler().resumeTarget(node.get());
  step(43);
  EXPECT_TRUE(fired.empty());
  step(1);
  EXPECT_EQ(fired, std::vector<int>{644});
  step(144);
  EXPECT_EQ(fired, (std::vector<int>{644, 788}));
}

TEST_F(Schedules, PausingOneNodeLeavesOthersRunning) {
  auto other = Node::create();
  layer->addChild(other);
  scheduleBeat(node.get(), "a");
  // The same key on another node is a separate timer, so pausing the first must not hold this one.
  scheduleBeat(other.get(), "a");
  scheduler().pauseTarget(node.get());
  step(144);
  EXPECT_EQ(fired, std::vector<int>{144});
}

TEST_F(Schedules, UnscheduleInsideItsOwnCallback) {
  int beats = 0, started = 0;
  node->schedule(
      "once",
      [&](float) {
        ++beats;
        // The lambda goes on using its captures after unscheduling itself, so the scheduler has to
        // keep a running callback alive until it returns.
        node->unschedule("once");
        // A callback scheduled from inside one starts counting in the next frame.
        node->schedule(
            "next", [&](float) { started = started ? started : frames + 1; }, 0.5f);
      },
      0.5f);
  step(300);
  EXPECT_EQ(beats, 1);
  // Scheduled in frame 30 and counted from 31, the half second ends at 60; counting the frame of
  // scheduling too would give 59.
  EXPECT_EQ(started, 60);
  EXPECT_EQ(scheduler().timerCount(), 1u);
}

TEST_F(Schedules, UnscheduleOneKeyLeavesTheOthers) {
  scheduleBeat(node.get(), "a");
  int b = 0;
  node->schedule(
      "b", [&](float) { ++b; }, 1.0f);
  step(30);
  node->unschedule("a");
  step(270);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(b, 5);
}

TEST_F(Schedules, ACallbackDestroyingItsNodeEndsItsTimers) {
  int destroyed = 0, beats = 0;
  {
    auto n = make<enginetest::CountedNode>(&destroyed);
    layer->addChild(n);
    n->schedule(
        "a",
        [&](float) {
          ++beats;
          layer->removeAllChildren();
        },
        0.1f);
    n->schedule(
        "b", [&](float) { ++beats; }, 0.1f);
  }
  step(60);
  EXPECT_EQ(destroyed, 1);
  // Both timers fall due in frame 6, and the first destroys the node, so the second must not run
  // even in that same frame.
  EXPECT_EQ(beats, 1);
  EXPECT_EQ(scheduler().timerCount(), 0u);
}

}  // namespace
