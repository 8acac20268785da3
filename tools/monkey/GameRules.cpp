/*
 * Weighs a button by its tag alone, from a fixed table for GameLayer menus, else from the screen's
 * game entry.
 */
#include "tools/monkey/GameRules.h"

#include <cstring>

#include "game/minigames/Games.h"

namespace monkey {

double buttonWeight(const char* screenClass, const char* menuOwnerClass, int tag) {
  // The menu's owner is tested first, so GameLayer's tags win even over a game screen.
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
  if (const GameInfo* game = gameNamed(screenClass)) {
    const PlayFlowTags& t = game->flow.tags;
    if (tag == t.back) return 0.05;
    if (tag == t.again) return 4;
    if (tag == t.home) return 2;
  }
  return 1;
}

}  // namespace monkey
