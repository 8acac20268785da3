#include "game/minigames/Games.h"

#include <cstring>

#include "game/minigames/BalloonScene.h"
#include "game/minigames/DogScene.h"
#include "game/minigames/EggScene.h"
#include "game/minigames/RadishScene.h"

namespace {

// The play fields in the order each class declares them, which its dumps follow; the dog
// game's are the egg game's.
constexpr std::array<PlayField, 7> kEggOrder = {
    PlayField::winWidth,  PlayField::winHeight,    PlayField::safeCount, PlayField::hazardCount,
    PlayField::drawOrder, PlayField::hazardsFound, PlayField::playState};
constexpr std::array<PlayField, 7> kRadishOrder = {
    PlayField::safeCount, PlayField::hazardCount, PlayField::drawOrder,   PlayField::winWidth,
    PlayField::winHeight, PlayField::playState,   PlayField::hazardsFound};
constexpr std::array<PlayField, 7> kBalloonOrder = {
    PlayField::winWidth,  PlayField::winHeight, PlayField::safeCount,   PlayField::hazardCount,
    PlayField::drawOrder, PlayField::playState, PlayField::hazardsFound};

// Tags: back, Ready, Start, curtain, again, home.
constexpr GameInfo kGames[] = {
    {1,
     &EggScene::createScene,
     "game/egg_1.png",
     "game/egg_2.png",
     "number/background.png",
     {"EggScene",
      {0, 30, 31, 34, 32, 33},
      BackCorner::TopRight,
      kEggOrder,
      false,
      1,
      HitArea::FixedRect,
      true},
     "openedEggs",
     -1,
     false},
    {2,
     &RadishScene::createScene,
     "game/radish_1.png",
     "game/radish_2.png",
     "number/background_2.png",
     {"RadishScene",
      {1, 30, 31, 34, 37, 38},
      BackCorner::TopRight,
      kRadishOrder,
      true,
      2,
      HitArea::FixedRect,
      true},
     "pulledRadishes",
     -1,
     false},
    // A drawn bone takes the touches on it even over a bone wholly beneath it: it leaves the
    // window within two seconds, and the bones beneath can be drawn then.
    {3,
     &DogScene::createScene,
     "game/dog_1.png",
     "game/dog_2.png",
     "number/background_3.png",
     {"DogScene",
      {30, 34, 35, 36, 37, 38},
      BackCorner::TopRight,
      kEggOrder,
      false,
      1,
      HitArea::BoundingBox,
      false},
     "takenBones",
     -1,
     true},
    {4,
     &BalloonScene::createScene,
     "game/balloon_1.png",
     "game/balloon_2.png",
     "number/background_4.png",
     {"BalloonScene",
      {65, 60, 61, 62, 63, 64},
      BackCorner::BottomRight,
      kBalloonOrder,
      false,
      0,
      HitArea::FixedRect,
      true},
     "poppedBalloons",
     BalloonScene::kDartTag,
     false},
};

}  // namespace

std::span<const GameInfo> allGames() {
  return kGames;
}

const GameInfo* gameOfType(int gameType) {
  for (const GameInfo& g : kGames)
    if (g.gameType == gameType) return &g;
  return nullptr;
}

const GameInfo* gameNamed(const char* className) {
  for (const GameInfo& g : kGames)
    if (std::strcmp(g.className(), className) == 0) return &g;
  return nullptr;
}

const PlayFlowConfig& playFlowConfig(int gameType) {
  return gameOfType(gameType)->flow;
}
