#include <string>
#include <vector>

#include "engine/SceneManager.h"
#include "game/minigames/DogScene.h"
#include "tests/minigames/GameFixture.h"

namespace minigames_test {
namespace {

using engine::Vec2;

constexpr int kHead = 31, kNose = 32;
const int kCurtain = playFlowConfig(DogScene::kGameType).tags.curtain;

class DogTest : public GameFixture {
 protected:
  DogScene* startDog(int safe, int hazards) { return start<DogScene>(safe, hazards); }
  // Lays the bones out unrotated and apart, so a test can draw the one it means.
  static void spreadBones(DogScene* game) {
    for (int i = 0; i < game->safeCount + game->hazardCount; ++i) {
      engine::Node* bone = game->getChildByTag(i + 1);
      bone->setPosition(apart(i));
      bone->setRotation(0);
    }
  }
  static std::vector<int> hazardBones(const DogScene* game) {
    std::vector<int> out;
    for (size_t i = 0; i < game->drawOrder.size(); ++i)
      if (game->drawOrder[i] > game->safeCount) out.push_back(int(i));
    return out;
  }
  static bool paused(DogScene* game) {
    return engine::SceneManager::instance().scheduler().isTargetPaused(game);
  }
  static bool resting(DogScene* game) {
    return picture(game->getChildByTag(kHead)) == "dog/doghead.png" &&
           picture(game->getChildByTag(kNose)) == "dog/nose.png" &&
           game->getChildByTag(kHead)->scale() == 1.0f;
  }
  static bool barking(DogScene* game) {
    return picture(game->getChildByTag(kHead)) == "dog/doghead_2.png" &&
           picture(game->getChildByTag(kNose)) == "dog/nose_2.png" &&
           game->getChildByTag(kHead)->scale() == 1.3f;
  }
  // Steps until the frame number given (frames count from the screen's start).
  void stepTo(int frame) { step(frame - frames); }
};

// Short screens (design height under 230) have no row of the field: every bone lies on the
// lowest one, and nothing is taken modulo zero.
TEST_F(DogTest, BonesLieOnTheGridWithTheirPictureAndRotation) {
  for (int screenHeight : {1920, 2400, 460, 300, 2}) {
    SCOPED_TRACE(testing::Message() << "1080x" << screenHeight);
    setUpEngine(1080, screenHeight, 9);
    events.clear();
    setCounts(10, 10);
    auto game = DogScene::create();
    ASSERT_TRUE(game);
    const int rows = std::max((game->winHeight / 2 - 100) / 15, 1);
    std::vector<std::string> nods;
    for (const auto& e : events.ofType("log"))
      if (e.a.rfind("nod ", 0) == 0) nods.push_back(e.a);
    ASSERT_EQ(nods.size(), 20u);
    for (int i = 0; i < 20; ++i) {
      const engine::Node* bone = game->getChildByTag(i + 1);
      ASSERT_NE(bone, nullptr);
      const Vec2 p = bone->position();
      EXPECT_EQ((int(p.x) - 50) % 15, 0);
      EXPECT_TRUE(p.x >= 50 && p.x <= 470) << p.x;
      EXPECT_EQ((int(p.y) - 50) % 15, 0);
      EXPECT_TRUE(p.y >= 50 && p.y <= 50 + 15 * (rows - 1)) << p.y;
      EXPECT_EQ(bone->rotation(), float(int(bone->rotation())));
      EXPECT_TRUE(bone->rotation() >= 0 && bone->rotation() < 360);
      EXPECT_FLOAT_EQ(bone->scale(), 0.8f);
      const std::string k = nods[size_t(i)].substr(4);
      EXPECT_EQ(picture(bone), "dog/bone_" + std::to_string(std::stoi(k) + 1) + ".png");
    }
  }
}

// The box is the axis-aligned one around the rotated picture: its corners hit although the
// picture does not cover them.
TEST_F(DogTest, ARotatedBoneIsHitInTheCornersOfItsBox) {
  DogScene* game = startDog(8, 0);
  untilPlay(game);
  const float rotations[] = {45, 120};
  for (int i = 0; i < 8; ++i) {
    engine::Node* bone = game->getChildByTag(i + 1);
    bone->setPosition(apart(i) + Vec2(0, 40));
    bone->setRotation(rotations[i / 4]);
  }
  for (int i = 7; i >= 0; --i) {
    SCOPED_TRACE(testing::Message() << "bone " << i);
    engine::Node* bone = game->getChildByTag(i + 1);
    const engine::Rect box = bone->boundingBox();
    const float in = 0.5f;
    const Vec2 corners[4] = {{box.minX() + in, box.minY() + in},
                             {box.maxX() - in, box.minY() + in},
                             {box.minX() + in, box.maxY() - in},
                             {box.maxX() - in, box.maxY() - in}};
    const Vec2 corner = corners[i % 4];
    const Vec2 local = bone->convertToNodeSpace(corner);
    const engine::Size size = bone->contentSize();
    ASSERT_FALSE(local.x >= 0 && local.x <= size.width && local.y >= 0 && local.y <= size.height)
        << "the corner should lie off the picture itself";
    const Vec2 outside = i % 2 == 0 ? corner - Vec2(1, 0) : corner + Vec2(1, 0);
    tapAt(outside);
    EXPECT_EQ(game->takenBones.size(), size_t(7 - i)) << "just outside the box";
    tapAt(corner);
    ASSERT_EQ(game->takenBones.size(), size_t(8 - i));
    EXPECT_EQ(game->takenBones.back(), i);
  }
}

TEST_F(DogTest, TwoBonesOnOneCentreAreDrawnUpperFirstOnceItHasGone) {
  DogScene* game = startDog(2, 0);
  untilPlay(game);
  for (int tag : {1, 2}) {
    game->getChildByTag(tag)->setPosition(200, 300);
    game->getChildByTag(tag)->setRotation(0);
  }
  events.clear();
  tap(200, 300);
  EXPECT_EQ(game->takenBones, std::vector<int>{1});
  EXPECT_EQ(events.count("sound", "music/cat.mov"), 1u);
  engine::Node* cat = game->children().back().get();
  EXPECT_EQ(picture(cat), "dog/cat.png");
  EXPECT_EQ(cat->anchorPoint(), Vec2(0.5f, 0.85f));
  EXPECT_EQ(cat->position(), Vec2(200, -100));
  tap(200, 300);
  EXPECT_EQ(game->takenBones, std::vector<int>{1}) << "the drawn bone still covers the point";
  wait(0.5);
  EXPECT_NEAR(cat->position().y, 300, 0.01) << "the cat reaches the bone's centre";
  wait(0.55);
  EXPECT_NEAR(cat->position().y, -100, 0.01);
  EXPECT_NEAR(game->getChildByTag(2)->position().y, -100, 0.01) << "the bone goes down with it";
  tap(200, 300);
  EXPECT_EQ(game->takenBones, (std::vector<int>{1, 0}));
}

TEST_F(DogTest, AHazardBarksThrowsTheBoneAndHoldsTheAnimationWhereItWas) {
  DogScene* game = startDog(1, 4);
  spreadBones(game);
  const std::vector<int> hazards = hazardBones(game);
  ASSERT_EQ(hazards.size(), 4u);
  engine::Node* head = game->getChildByTag(kHead);
  engine::Node* nose = game->getChildByTag(kNose);

  // Cycles start every 144 frames (2.4 s) from the screen's start: 144, 288, 432, ...
  stepTo(300);  // 12 frames into the second cycle
  ASSERT_LT(head->rotation(), 0) << "the head is tilting";
  events.clear();
  const Vec2 bonePlace = apart(hazards[0]);
  tapAt(bonePlace);
  EXPECT_TRUE(barking(game));
  EXPECT_TRUE(paused(game));
  EXPECT_EQ(events.count("sound", "music/dogbark.wav"), 1u);
  EXPECT_EQ(events.count("vibrate"), 1u);

  // The cycle goes on under the hazard's pictures: the head tilts back, the nose swells.
  stepTo(330);
  EXPECT_NEAR(head->rotation(), -10, 0.01);
  EXPECT_FLOAT_EQ(head->scale(), 1.3f);
  // The bone spins twice where it lies, then flies off above the top.
  engine::Node* bone = game->getChildByTag(hazards[0] + 1);
  stepTo(360);
  EXPECT_EQ(bone->position(), bonePlace);
  EXPECT_NEAR(bone->rotation(), 720, 0.01);
  stepTo(400);
  EXPECT_GT(nose->scale(), 0.5f);
  stepTo(420);  // doPause, 2 s after the hazard
  EXPECT_TRUE(resting(game));
  EXPECT_FALSE(paused(game));
  EXPECT_FLOAT_EQ(bone->position().y, float(game->winHeight + 100));
  stepTo(433);
  EXPECT_NEAR(head->rotation(), 0, 0.01);
  EXPECT_EQ(head->numberOfRunningActions(), 0u) << "the second cycle is over";

  // Held 12 frames into its interval, the animation goes on from there: the next cycle
  // comes 132 frames after the resume, not 144 and not at once.
  int nextCycle = -1;
  while (frames < 600 && nextCycle < 0) {
    step();
    if (head->numberOfRunningActions() > 0) nextCycle = frames;
  }
  EXPECT_NEAR(nextCycle, 420 + 132, 1);
}

// Each hazard schedules its own restore: the first pending one already restores and
// resumes the dog, and every later one repeats the restore, even over a newer hazard's
// pictures.
TEST_F(DogTest, EachHazardRestoresTheDogTwoSecondsLater) {
  DogScene* game = startDog(1, 4);
  spreadBones(game);
  const std::vector<int> hazards = hazardBones(game);
  stepTo(300);
  tapAt(apart(hazards[0]));
  stepTo(360);
  tapAt(apart(hazards[1]));
  stepTo(419);
  EXPECT_TRUE(barking(game));
  stepTo(421);
  EXPECT_TRUE(resting(game)) << "the first restore comes 2 s after the first hazard";
  EXPECT_FALSE(paused(game));
  stepTo(450);
  tapAt(apart(hazards[2]));
  EXPECT_TRUE(barking(game));
  EXPECT_TRUE(paused(game));
  stepTo(481);
  EXPECT_TRUE(resting(game)) << "the second hazard's restore repeats the restore";
  EXPECT_FALSE(paused(game));
  EXPECT_EQ(game->hazardsFound, 3);
  EXPECT_EQ(game->getChildByTag(kCurtain), nullptr);
}

TEST_F(DogTest, TheAnimationStopsWhenTheCurtainHasFadedIn) {
  DogScene* game = startDog(0, 1);
  spreadBones(game);
  untilPlay(game);
  auto& scheduler = engine::SceneManager::instance().scheduler();
  const size_t timers = scheduler.timerCount();
  tapAt(apart(0));
  ASSERT_NE(game->getChildByTag(kCurtain), nullptr);
  EXPECT_EQ(game->playState, 0);
  const int over = frames;
  step(120 + 1);
  EXPECT_TRUE(resting(game)) << "the last hazard's restore still comes";
  step(over + 156 + 59 - frames);  // just before endGame's 1 s fade ends
  EXPECT_EQ(scheduler.timerCount(), timers);
  step(3);
  EXPECT_EQ(scheduler.timerCount(), timers - 1);
  EXPECT_EQ(game->getChildByTag(kCurtain)->opacity(), 150);
}

}  // namespace
}  // namespace minigames_test
