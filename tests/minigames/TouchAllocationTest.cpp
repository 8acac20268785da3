// The touch rule allocates nothing: a second touch on a revealed item, which weighs the items
// beneath it (the cover of each one's area by those above it), costs the heap no more than a
// touch on nothing at all. (The engine's delivery of a touch makes a few allocations of its
// own, the same for both.)
#include <gtest/gtest.h>

#include <vector>

#include "game/minigames/BalloonScene.h"
#include "game/minigames/EggScene.h"
#include "game/minigames/Games.h"
#include "game/minigames/RadishScene.h"
#include "tests/minigames/GameFixture.h"
#include "tools/alloccount/CountingAllocator.h"
#include "tools/oracle/TouchOracle.h"

namespace minigames_test {
namespace {

class TouchAllocations : public GameFixture {};

TEST_F(TouchAllocations, ASecondTouchOnARevealedItemAllocatesNoMoreThanATouchOnNothing) {
  for (int type : {EggScene::kGameType, RadishScene::kGameType, BalloonScene::kGameType}) {
    const GameInfo& game = *gameOfType(type);
    SCOPED_TRACE(game.className());
    setUpEngine(1080, 1920, 3);
    engine::Layer* layer = start(game, 20, 0);
    wait(3.5);
    // Reveal the topmost item, then find a point on it, over others, where a touch reveals
    // nothing: the rule weighs every hidden item beneath.
    touch_oracle::Field board = touch_oracle::read(*layer, game, 20, {});
    const size_t top = board.items.size() - 1;
    tap(board.items[top].area.minX() + 50, board.items[top].area.minY() + 100);
    wait(1);  // the throw, a radish's rise
    board = touch_oracle::read(*layer, game, 20, list(*layer, game.revealedField));
    ASSERT_TRUE(board.items[top].revealed);
    const auto at = board.findPoint(top, [&](engine::Vec2 p) {
      if (board.touchedAt(p) >= 0) return false;
      for (size_t j = 0; j < top; ++j)
        if (board.items[j].placed && board.items[j].area.containsPoint(p)) return true;
      return false;
    });
    ASSERT_TRUE(at);
    const size_t revealed = list(*layer, game.revealedField).size();
    // Fields are read before counting: what is counted is the touch alone.
    const uint64_t missBefore = alloccount::allocationCount();
    down(-10, -10);
    up(-10, -10);
    const uint64_t miss = alloccount::allocationCount() - missBefore;
    const uint64_t before = alloccount::allocationCount();
    down(at->x, at->y);
    up(at->x, at->y);
    const uint64_t made = alloccount::allocationCount() - before;
    EXPECT_EQ(list(*layer, game.revealedField).size(), revealed) << "it revealed nothing";
    EXPECT_EQ(made, miss) << "the rule itself allocated";
  }
}

}  // namespace
}  // namespace minigames_test
