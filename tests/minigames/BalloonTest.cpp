/*
 * Drives the balloon game frame by frame through touches and checks its layout, the timing of a
 * throw and how hazards end play. A test starts a scene with chosen numbers of safe balloons and
 * hazards, waits for play to open, taps balloon centres, and then compares the scene's lists and
 * child nodes with the recorded sound and vibration events. The expected times rest on 60 steps to
 * the second: the dart arrives at step 30 and a new one stands ready at step 42. Events are
 * cleared after the start where a test counts them, so that the opening does not add to the
 * totals.
 */
#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "game/minigames/BalloonScene.h"
#include "tests/minigames/GameFixture.h"

namespace minigames_test {
namespace {

using engine::Vec2;

constexpr int kDart = BalloonScene::kDartTag;
const int kCurtain = playFlowConfig(BalloonScene::kGameType).tags.curtain;

class BalloonTest : public GameFixture {
 protected:
  BalloonScene* startBalloon(int safe, int hazards) { return start<BalloonScene>(safe, hazards); }
  // A balloon's index is also its child tag. The tag still finds a node after the burst, when it
  // shows the doll or the hazard's picture, so the place of a popped balloon can be tapped again.
  static Vec2 centreOf(const BalloonScene* game, int i) {
    return game->getChildByTag(i)->position();
  }
  // Returns the zero-based colour whose list holds balloon i, or -1 if none does. Picture names
  // count from one, so callers add 1.
  static int colourOf(const BalloonScene* game, int i) {
    for (int c = 0; c < BalloonScene::kColours; ++c)
      for (int b : game->balloonsByColour[size_t(c)])
        if (b == i) return c;
    return -1;
  }
  // Counts over all children because getChildByTag returns a single node and would hide a second
  // dart.
  static int darts(const BalloonScene* game) {
    int n = 0;
    for (const auto& child : game->children()) n += child->tag() == kDart ? 1 : 0;
    return n;
  }
  // A drawn number above safeCount is a hazard. With safeCount 2 and drawOrder {3, 1, 4, 2}, the
  // hazards are balloons 0 and 2 and the safe ones 1 and 3.
  static std::vector<int> withFate(const BalloonScene* game, bool hazard) {
    std::vector<int> out;
    for (size_t i = 0; i < game->drawOrder.size(); ++i)
      if ((game->drawOrder[i] > game->safeCount) == hazard) out.push_back(int(i));
    return out;
  }
  // The burst pictures shown so far, in the order added.
  static std::vector<engine::Node*> bursts(const BalloonScene* game) {
    std::vector<engine::Node*> out;
    for (const auto& child : game->children()) {
      const auto* sprite = dynamic_cast<const engine::Sprite*>(child.get());
      // rfind with position 0 can match only at the start of the name, so this is a prefix test
      // that accepts any colour's burst.
      if (sprite && sprite->texture()->name().rfind("balloon/balloon_pop_", 0) == 0)
        out.push_back(child.get());
    }
    return out;
  }
};

TEST_F(BalloonTest, TwentyBalloonsFillTheTwentySlotsOfTheGrid) {
  BalloonScene* game = startBalloon(10, 10);
  // A 540 x 960 window: four columns at the middles of the quarters, five rows 152 apart.
  std::vector<int> xs, ys;
  // The columns follow whole-number arithmetic: 540 / 8 is 67, and 67 times 1, 3, 5 and 7 gives
  // these values. With x in the outer loop, slots run up a column before moving to the next; slot
  // 7 is at (201, 438).
  for (int x : {67, 201, 335, 469})
    for (int y : {286, 438, 590, 742, 894}) {
      xs.push_back(x);
      ys.push_back(y);
    }
  EXPECT_EQ(game->slotX, xs);
  EXPECT_EQ(game->slotY, ys);

  // Sorted as a copy, since the loop below needs the scene's own order. Equality with 1 to 20
  // shows that no slot is missing or repeated.
  std::vector<int> sorted = game->slotOrder;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> slots(20);
  std::iota(slots.begin(), slots.end(), 1);
  EXPECT_EQ(sorted, slots);

  std::set<std::pair<float, float>> centres;
  for (int i = 0; i < 20; ++i) {
    // Slot numbers start at 1 while slotX and slotY are indexed from 0.
    const size_t s = size_t(game->slotOrder[size_t(i)] - 1);
    const engine::Node* balloon = game->getChildByTag(i);
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->position(), Vec2(float(game->slotX[s]), float(game->slotY[s])));
    EXPECT_FLOAT_EQ(balloon->scale(), 0.75f);
    centres.insert({balloon->position().x, balloon->position().y});
    const int c = colourOf(game, i);
    ASSERT_GE(c, 0) << "balloon " << i << " has no colour list";
    EXPECT_EQ(picture(balloon), "balloon/balloon_" + std::to_string(c + 1) + ".png");
  }
  EXPECT_EQ(centres.size(), 20u) << "every slot holds one balloon";
  // Each balloon was found in some list above, so a total of exactly 20 also rules out one being
  // listed twice.
  size_t listed = 0;
  for (const auto& list : game->balloonsByColour) listed += list.size();
  EXPECT_EQ(listed, 20u);

  engine::Node* dart = game->getChildByTag(kDart);
  ASSERT_NE(dart, nullptr);
  EXPECT_EQ(dart->position(), Vec2(270, 200));
  EXPECT_EQ(dart->anchorPoint(), Vec2(0.5f, 1.0f));
  EXPECT_FLOAT_EQ(dart->scale(), 0.7f);
}

TEST_F(BalloonTest, AThrowTakesSevenTenthsOfASecondAndIgnoresTouchesMeanwhile) {
  // Without hazards no hit can end the game, so the second throw further down stays possible.
  BalloonScene* game = startBalloon(20, 0);
  untilPlay(game);
  const int first = 19, second = 0;
  const Vec2 target = centreOf(game, first);
  events.clear();
  tapAt(target);
  EXPECT_EQ(game->playState, 0) << "the throw blocks touches within the touch";
  EXPECT_EQ(game->poppedBalloons, std::vector<int>{first});
  EXPECT_EQ(events.count("sound", "music/dart.wav"), 1u);
  engine::Node* dart = game->getChildByTag(kDart);
  EXPECT_FLOAT_EQ(dart->scale(), 0.75f);

  // 18 and 11 steps make 29, one short of the 30 that bring the dart to the balloon. The tap
  // between them must leave poppedBalloons alone, which is checked once the throw is over.
  step(18);
  tapAt(centreOf(game, second));  // during the flight
  step(11);
  EXPECT_EQ(bursts(game).size(), 0u) << "no burst before the dart arrives";
  EXPECT_NE(game->getChildByTag(kDart), nullptr);
  step(1);  // +0.5 s: the dart arrives and the balloon bursts
  const auto added = bursts(game);
  ASSERT_EQ(added.size(), 1u);
  engine::Node* burst = added[0];
  EXPECT_EQ(picture(burst),
            "balloon/balloon_pop_" + std::to_string(colourOf(game, first) + 1) + ".png");
  EXPECT_EQ(burst->position(), target);
  EXPECT_FLOAT_EQ(burst->scale(), 1.0f);
  EXPECT_TRUE(burst->isVisible());
  EXPECT_EQ(game->getChildByTag(kDart), nullptr) << "the dart is removed as it arrives";
  const std::string doll = picture(game->getChildByTag(first));
  EXPECT_TRUE(doll == "balloon/doll_1.png" || doll == "balloon/doll_2.png") << doll;
  EXPECT_EQ(events.count("sound", "music/balloon.wav"), 1u);

  // 30 steps have passed, so this reaches step 41, the last one before touches act again.
  step(11);
  tapAt(centreOf(game, second));  // the new dart is not there yet
  EXPECT_EQ(game->getChildByTag(kDart), nullptr);
  step(1);  // +0.7 s: a new dart stands at the start and touches act again
  ASSERT_NE(game->getChildByTag(kDart), nullptr);
  EXPECT_EQ(game->getChildByTag(kDart)->position(), Vec2(270, 200));
  EXPECT_FLOAT_EQ(game->getChildByTag(kDart)->scale(), 0.7f);
  EXPECT_EQ(game->playState, 1);
  EXPECT_EQ(game->poppedBalloons, std::vector<int>{first});
  // Step 47 since the throw began; the burst is hidden on step 48, six steps after the new dart
  // appeared.
  step(5);
  EXPECT_TRUE(burst->isVisible());
  step(1);  // +0.8 s: the burst is hidden, the doll stays
  EXPECT_FALSE(burst->isVisible());

  tapAt(centreOf(game, second));
  EXPECT_EQ(game->poppedBalloons, (std::vector<int>{first, second}));
  // This tap falls within the second throw and would be ignored anyway. The one after 60 steps
  // comes with play open again, so it tests that a popped balloon itself refuses a hit.
  tapAt(target);  // a burst balloon is never hit again
  step(60);
  tapAt(target);
  EXPECT_EQ(game->poppedBalloons, (std::vector<int>{first, second}));
}

TEST_F(BalloonTest, TwoTapsInOneFrameThrowOneDart) {
  BalloonScene* game = startBalloon(20, 0);
  untilPlay(game);
  events.clear();
  // There is no step between the two taps, so the block must take effect inside the first touch
  // and not at the next frame.
  tapAt(centreOf(game, 3));
  tapAt(centreOf(game, 12));
  EXPECT_EQ(game->poppedBalloons, std::vector<int>{3});
  EXPECT_EQ(events.count("sound", "music/dart.wav"), 1u);
  // Two fingers down at once, the second before the first lifts.
  step(60);
  // The 60 steps outlast the 42 of the first throw, so balloon 5 can be hit. The second finger
  // goes straight to the dispatcher under touch id 1 while the first is still down.
  down(centreOf(game, 5).x, centreOf(game, 5).y);
  engine::SceneManager::instance().eventDispatcher().touchBegan(1, centreOf(game, 14));
  EXPECT_EQ(game->poppedBalloons, (std::vector<int>{3, 5}));
}

// Whatever players do, at most one dart is ever on the screen, and each throw is one hit.
TEST_F(BalloonTest, RandomTouchesNeverLeaveMoreThanOneDart) {
  BalloonScene* game = startBalloon(12, 8);
  untilPlay(game);
  events.clear();
  // Seeding after the start fixes the sequence of random numbers used from here on, by the taps
  // and by anything else that draws from the same generator.
  engine::seedRandom(77);
  for (int f = 0; f < 1200; ++f) {
    // About one frame in four gets one to three taps, so some land in the same frame and many
    // during a flight.
    const int taps = engine::randomInt() % 4 == 0 ? 1 + engine::randomInt() % 3 : 0;
    for (int t = 0; t < taps; ++t) {
      const int i = engine::randomInt() % 20;
      // The sideways shift of -40 to 39 makes some touches land off centre.
      tapAt(centreOf(game, i) + Vec2(float(engine::randomInt() % 80 - 40), 0));
    }
    step();
    ASSERT_LE(darts(game), 1) << "frame " << frames;
  }
  EXPECT_EQ(events.count("sound", "music/dart.wav"), game->poppedBalloons.size());
  // Guards against a run in which hardly anything was hit and the checks above would hold
  // trivially.
  EXPECT_GT(game->poppedBalloons.size(), 5u);
}

TEST_F(BalloonTest, AHazardBurstsWithPopVibrationAndShakeWhenTheDartArrives) {
  // Two hazards, so that finding the first leaves the game running and a new dart can be expected.
  BalloonScene* game = startBalloon(2, 2);
  untilPlay(game);
  const std::vector<int> hazards = withFate(game, true);
  ASSERT_EQ(hazards.size(), 2u);
  events.clear();
  tapAt(centreOf(game, hazards[0]));
  EXPECT_EQ(game->hazardsFound, 1);
  EXPECT_EQ(events.count("vibrate"), 0u) << "nothing happens to the device at the touch";
  step(30);
  EXPECT_EQ(events.count("sound", "music/pop.wav"), 1u);
  EXPECT_EQ(events.count("vibrate"), 1u);
  EXPECT_GE(game->numberOfRunningActions(), 1u) << "the screen shakes";
  const std::string fail = picture(game->getChildByTag(hazards[0]));
  EXPECT_TRUE(fail == "balloon/trash.png" || fail == "balloon/banana_2.png") << fail;
  EXPECT_EQ(game->getChildByTag(kCurtain), nullptr);
  // 42 steps after the touch, the throw is over and play is open again.
  step(12);
  EXPECT_EQ(game->playState, 1);
  EXPECT_EQ(darts(game), 1);
}

TEST_F(BalloonTest, TheLastHazardEndsTheGameAtOnceAndBurstsHalfASecondLater) {
  BalloonScene* game = startBalloon(1, 1);
  untilPlay(game);
  // at(0) throws if the list is empty, where plain indexing would be undefined. Both indices are
  // taken before the tap.
  const int hazard = withFate(game, true).at(0);
  const int safe = withFate(game, false).at(0);
  events.clear();
  tapAt(centreOf(game, hazard));
  EXPECT_NE(game->getChildByTag(kCurtain), nullptr) << "gameOver within the touch";
  EXPECT_EQ(game->playState, 0);
  EXPECT_EQ(events.count("sound", "music/pop.wav"), 0u);
  step(30);
  EXPECT_EQ(events.count("sound", "music/pop.wav"), 1u);
  EXPECT_EQ(events.count("vibrate"), 1u);
  EXPECT_EQ(game->getChildByTag(kDart), nullptr);
  // 90 steps after the touch, well past step 42, when an ordinary throw would have put up a new
  // dart.
  step(60);
  EXPECT_EQ(game->getChildByTag(kDart), nullptr) << "no new dart after the last throw";
  EXPECT_EQ(game->playState, 0);
  // The safe balloon is still unpopped, so its absence from the list shows that the ended game
  // ignores touches.
  tapAt(centreOf(game, safe));
  EXPECT_EQ(game->poppedBalloons, std::vector<int>{hazard});
}

}  // namespace
}  // namespace minigames_test
