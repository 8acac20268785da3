/*
 * Joins the touch oracle's reading of a screen with per-item hazard and motion flags, all under
 * the same index.
 */
#include "tools/monkey/Reach.h"

#include <algorithm>

#include "engine/Layer.h"
#include "game/minigames/Games.h"

namespace monkey {

void readTouchField(const engine::Layer& screen, const GameInfo& rules, int itemCount,
                    int safeCount, const std::vector<int>& drawOrder,
                    const std::vector<int>& revealed, TouchField& out) {
  out.touch = touch_oracle::read(screen, rules, itemCount, revealed);
  out.revealedLeaves = rules.revealedLeaves;
  const size_t n = out.touch.items.size();
  out.hazard.assign(n, 0);
  out.moving.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    // With safeCount 5, a draw order of 5 gives 0 and 6 gives 1; items past drawOrder's end get 0.
    out.hazard[i] = i < drawOrder.size() && drawOrder[i] > safeCount;
    // An item without a node keeps its 0.
    if (const engine::Node* node = screen.getChildByTag(rules.flow.firstItemTag + int(i)))
      out.moving[i] = node->numberOfRunningActions() > 0;
  }
}

}  // namespace monkey
