#include "tools/monkey/GameRules.h"

#include <cstring>

namespace monkey {
namespace {

constexpr GameRules kGames[] = {
    {"RadishScene", 2, 34, "pulledRadishes", -1, HitArea::FixedRect, false, false},
    {"EggScene", 1, 34, "openedEggs", -1, HitArea::FixedRect, false, false},
    {"DogScene", 1, 36, "takenBones", -1, HitArea::BoundingBox, true, true},
    {"BalloonScene", 0, 62, "poppedBalloons", 30, HitArea::FixedRect, false, false},
};

// Tags of the game-over buttons (again, home) and of the back button, by game.
struct FlowButtons {
  const char* className;
  int back, again, home;
};
constexpr FlowButtons kFlowButtons[] = {
    {"RadishScene", 1, 37, 38},
    {"EggScene", 0, 32, 33},
    {"DogScene", 30, 37, 38},
    {"BalloonScene", 65, 63, 64},
};

}  // namespace

const GameRules* gameRules(const char* className) {
  for (const GameRules& g : kGames)
    if (std::strcmp(g.className, className) == 0) return &g;
  return nullptr;
}

double buttonWeight(const char* screenClass, const char* menuOwnerClass, int tag) {
  if (std::strcmp(menuOwnerClass, "GameLayer") == 0) {
    switch (tag) {
      case 12:
      case 14:
        return 4;  // plus
      case 13:
      case 15:
        return 1;  // minus
      case 11:
        return 1.2;  // OK
      case 18:
        return 0.3;  // cancel
      default:
        return 1;
    }
  }
  for (const FlowButtons& f : kFlowButtons) {
    if (std::strcmp(f.className, screenClass) != 0) continue;
    if (tag == f.back) return 0.05;
    if (tag == f.again) return 4;
    if (tag == f.home) return 2;
  }
  return 1;
}

}  // namespace monkey
