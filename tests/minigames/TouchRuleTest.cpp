// The touch rule of the egg, radish and balloon games: the topmost item under the point takes
// the touch, revealed or not; only an item with no point of its own is reached through a
// revealed item over it. So a second touch where a player has just revealed an item reveals
// nothing wherever the items beneath can be touched elsewhere.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/minigames/BalloonScene.h"
#include "game/minigames/EggScene.h"
#include "game/minigames/Games.h"
#include "game/minigames/PlayFlow.h"
#include "game/minigames/RadishScene.h"
#include "tests/minigames/Board.h"
#include "tests/minigames/GameFixture.h"

namespace minigames_test {
namespace {

TEST(RectsCover, ExactlyWithClosedEdges) {
  const Rect target(0, 0, 100, 200);
  struct Case {
    const char* what;
    std::vector<Rect> covers;
    bool covered;
  };
  const Case cases[] = {
      {"nothing over it", {}, false},
      {"one rectangle over all of it", {{-10, -10, 200, 300}}, true},
      {"the same rectangle", {{0, 0, 100, 200}}, true},
      {"two halves meeting at an edge", {{0, 0, 100, 100}, {0, 100, 100, 100}}, true},
      {"two halves side by side", {{0, 0, 50, 200}, {50, 0, 50, 200}}, true},
      {"two halves half a pixel apart", {{0, 0, 100, 99.75f}, {0, 100.25f, 100, 99.75f}}, false},
      {"short of the top by a hair", {{0, 0, 100, 199.99f}}, false},
      {"short of the right side by a hair", {{0, 0, 99.99f, 200}}, false},
      {"four quarters",
       {{0, 0, 50, 100}, {50, 0, 50, 100}, {0, 100, 50, 100}, {50, 100, 50, 100}},
       true},
      {"four quarters less one corner",
       {{0, 0, 50, 100}, {50, 0, 50, 100}, {0, 100, 50, 100}, {50, 100, 49, 100}},
       false},
      {"a cross leaves the corners", {{25, -10, 50, 220}, {-10, 50, 120, 100}}, false},
      {"overlapping strips in any order",
       {{0, 150, 100, 60}, {0, -5, 100, 80}, {0, 60, 100, 100}},
       true},
      {"a hole in the middle",
       {{0, 0, 100, 90}, {0, 110, 100, 90}, {0, 0, 45, 200}, {55, 0, 45, 200}},
       false},
      {"rectangles beside it, none over it", {{100, 0, 50, 200}, {-50, 0, 50, 200}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rectsCover(target, c.covers.data(), int(c.covers.size())), c.covered) << c.what;

  // A target of no width (an area that meets the window's edge only): a line.
  const Rect line(100, 0, 0, 200);
  const Rect over(50, 0, 50, 200), beside(100.5f, 0, 50, 200);
  EXPECT_TRUE(rectsCover(line, &over, 1));
  EXPECT_FALSE(rectsCover(line, &beside, 1));
}

struct Screen {
  int width, height;
};
void PrintTo(const Screen& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

class TouchRuleTest : public GameFixture {
 protected:
  engine::Layer* startOn(const GameInfo& game, Screen screen, uint64_t seed, int safe,
                         int hazards) {
    setUpEngine(screen.width, screen.height, seed);
    engine::Layer* layer = start(game, safe, hazards);
    wait(3.5);
    return layer;
  }
  std::vector<int> revealed(const engine::Layer& layer, const GameInfo& game) {
    return list(layer, game.revealedField);
  }
  Board read(const engine::Layer& layer, const GameInfo& game) {
    Board board;
    const auto& f = fieldsOf(layer);
    const int n = f.integer("safeCount", 0) + f.integer("hazardCount", 0);
    board.read(layer, game, n, revealed(layer, game));
    return board;
  }
};

// The double tap: egg 18 lies over egg 13 at (185, 780), and egg 13 can be touched
// elsewhere, so the second tap opens nothing: one hazard, one break, one vibration.
TEST_F(TouchRuleTest, ADoubleTapOnAnEggOpensOneEgg) {
  const GameInfo& egg = *gameOfType(EggScene::kGameType);
  engine::Layer* layer = startOn(egg, {1080, 1920}, 7, 10, 10);
  events.clear();
  tap(185, 780);
  wait(0.1);
  tap(185, 780);
  EXPECT_EQ(revealed(*layer, egg), std::vector<int>{18});
  EXPECT_EQ(field(*layer, "hazardsFound"), 1);
  EXPECT_EQ(events.count("sound", "music/eggbreak.wav"), 1u);
  EXPECT_EQ(events.count("vibrate"), 1u);
  EXPECT_TRUE(read(*layer, egg).hasPointOfItsOwn(13));
}

class ReTouches : public TouchRuleTest, public testing::WithParamInterface<Screen> {};

// Every item in turn is revealed at a point of its own and then touched again at the same
// point once the game takes touches again: where the revealed item is still the topmost there,
// the second touch reveals nothing unless an item beneath has no point of its own, and then
// the topmost such one.
TEST_P(ReTouches, ASecondTouchTakesNoSecondItemWhereTheItemBeneathCanBeTouchedElsewhere) {
  for (int type : {EggScene::kGameType, RadishScene::kGameType, BalloonScene::kGameType}) {
    const GameInfo& game = *gameOfType(type);
    // The dart flies for 0.5 s and the next stands 0.2 s later.
    const double pause = type == BalloonScene::kGameType ? 0.75 : 0.1;
    int retouches = 0, ignored = 0;
    for (uint64_t seed : {1, 2, 3, 7, 11}) {
      SCOPED_TRACE(testing::Message() << game.className() << ", seed " << seed);
      engine::Layer* layer = startOn(game, GetParam(), seed, 20, 0);
      for (bool more = true; more && !HasFailure();) {
        more = false;
        Board board = read(*layer, game);
        for (size_t i = board.items.size(); i-- > 0 && !more;) {
          if (!board.items[i].placed || board.items[i].revealed) continue;
          const auto at = board.find(i, [&](Vec2 p) { return board.aboveAt(i, p, true); });
          if (!at) continue;
          more = true;
          tap(at->x, at->y);
          ASSERT_EQ(revealed(*layer, game).back(), int(i)) << "at " << at->x << "," << at->y;
          wait(pause);
          board = read(*layer, game);
          const int expected = board.touchedAt(*at, false);
          const std::vector<int> before = revealed(*layer, game);
          tap(at->x, at->y);
          const std::vector<int> after = revealed(*layer, game);
          if (expected < 0) {
            EXPECT_EQ(after, before) << "a second touch at " << at->x << "," << at->y;
          } else {
            ASSERT_EQ(after.size(), before.size() + 1) << "at " << at->x << "," << at->y;
            EXPECT_EQ(after.back(), expected);
          }
          // A radish rises as it is pulled, and may have left the point.
          if (board.topmostAt(*at) == int(i)) {
            ++retouches;
            ignored += expected < 0 ? 1 : 0;
          }
          wait(pause);
        }
      }
    }
    EXPECT_GT(ignored, 0) << game.className();
    std::printf("%s on %dx%d: %d second touches on the item just revealed, %d reveal nothing\n",
                game.className(), GetParam().width, GetParam().height, retouches, ignored);
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, ReTouches,
                         testing::Values(Screen{540, 960}, Screen{720, 1280}, Screen{1080, 1920},
                                         Screen{1440, 2560}),
                         [](const testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace minigames_test
