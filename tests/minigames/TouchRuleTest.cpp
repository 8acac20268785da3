// The touch rule of the egg, radish and balloon games: the topmost item under the point takes
// the touch, revealed or not; through a revealed item only the hidden item next beneath is
// reached, and only if it has no point of its own. So a second touch where a player has just
// revealed an item reveals nothing wherever the hidden item beneath can be touched elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "game/minigames/BalloonScene.h"
#include "game/minigames/EggScene.h"
#include "game/minigames/Games.h"
#include "game/minigames/PlayFlow.h"
#include "game/minigames/RadishScene.h"
#include "tests/minigames/GameFixture.h"
#include "tools/oracle/TouchOracle.h"

namespace minigames_test {
namespace {

using engine::Rect;
using engine::Vec2;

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

  // As many covers as a full game has over its lowest item, each over all of the target; one
  // more is refused, not cut down to those it holds.
  const std::vector<Rect> covers(kMaxCovers + 1, Rect(-10, -10, 200, 300));
  EXPECT_TRUE(rectsCover(target, covers.data(), kMaxCovers));
#ifdef NDEBUG
  EXPECT_FALSE(rectsCover(target, covers.data(), kMaxCovers + 1));
#else
  EXPECT_DEATH(rectsCover(target, covers.data(), kMaxCovers + 1), "kMaxCovers");
#endif
}

struct Screen {
  int width, height;  // the device's
  int windowHeight;   // the 540-wide window's height it gives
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
  touch_oracle::Field read(const engine::Layer& layer, const GameInfo& game) {
    const auto& f = fieldsOf(layer);
    const int n = f.integer("safeCount", 0) + f.integer("hazardCount", 0);
    return touch_oracle::read(layer, game, n, revealed(layer, game));
  }
};

// The double tap: egg 18 lies over egg 13 at (185, 780), and egg 13 can be touched
// elsewhere, so the second tap opens nothing: one hazard, one break, one vibration.
TEST_F(TouchRuleTest, ADoubleTapOnAnEggOpensOneEgg) {
  const GameInfo& egg = *gameOfType(EggScene::kGameType);
  engine::Layer* layer = startOn(egg, {1080, 1920, 960}, 7, 10, 10);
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

// Under a touch through opened egg 10 lie hidden eggs 8 and 7, each touchable elsewhere, and
// egg 6, wholly covered: the touch stops at egg 8 and opens nothing.
TEST_F(TouchRuleTest, ATouchThroughAnOpenedEggStopsAtTheHiddenEggNextBeneath) {
  const GameInfo& egg = *gameOfType(EggScene::kGameType);
  engine::Layer* layer = startOn(egg, {1080, 1920, 960}, 21, 4, 10);
  tap(122.5f, 895);
  wait(1.2);
  ASSERT_EQ(revealed(*layer, egg), std::vector<int>{10});
  const touch_oracle::Field board = read(*layer, egg);
  const Vec2 at(80, 712.5f);
  std::vector<int> under;
  for (int i = 10; i >= 0; --i)
    if (board.holdsItem(size_t(i), at)) under.push_back(i);
  ASSERT_EQ(under, (std::vector<int>{10, 8, 7, 6}));
  EXPECT_TRUE(board.hasPointOfItsOwn(8));
  EXPECT_TRUE(board.hasPointOfItsOwn(7));
  EXPECT_FALSE(board.hasPointOfItsOwn(6));
  events.clear();
  tap(at.x, at.y);
  EXPECT_EQ(revealed(*layer, egg), std::vector<int>{10});
  EXPECT_EQ(events.count("sound"), 0u);
  EXPECT_EQ(events.count("vibrate"), 0u);
}

class ReTouches : public TouchRuleTest, public testing::WithParamInterface<Screen> {
 protected:
  // Touches at p and checks that the game reveals what the reading of the board says; true
  // when it revealed an item.
  bool touchAgain(const engine::Layer& layer, const GameInfo& game, Vec2 p) {
    const int expected = read(layer, game).touchedAt(p);
    const std::vector<int> before = revealed(layer, game);
    tap(p.x, p.y);
    const std::vector<int> after = revealed(layer, game);
    if (expected < 0) {
      EXPECT_EQ(after, before) << "a touch at " << p.x << "," << p.y;
      return false;
    }
    EXPECT_EQ(after.size(), before.size() + 1) << "a touch at " << p.x << "," << p.y;
    if (after.size() == before.size() + 1) {
      EXPECT_EQ(after.back(), expected);
    }
    return true;
  }
};

// Every item in turn, from the top, is revealed at a point of its own; once the game takes
// touches again it is touched at the same point, then, where its area holds them, at a point
// where the hidden item next beneath can be touched elsewhere while a wholly covered one lies
// further down (the touch must stop, not pass on to it), and at a point where the hidden item
// next beneath is covered whole (the touch reveals it). Each touch must reveal what the
// independent reading of the board says.
TEST_P(ReTouches, ATouchThroughARevealedItemReachesOnlyTheHiddenItemNextBeneath) {
  const Screen screen = GetParam();
  int stopsAbove = 0, reachesCovered = 0;
  for (int type : {EggScene::kGameType, RadishScene::kGameType, BalloonScene::kGameType}) {
    const GameInfo& game = *gameOfType(type);
    // The dart flies for 0.5 s and the next stands 0.2 s later.
    const double pause = type == BalloonScene::kGameType ? 0.75 : 0.1;
    int doubleTaps = 0, stops = 0, reaches = 0;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(testing::Message() << game.className() << ", seed " << seed);
      engine::Layer* layer = startOn(game, screen, seed, 20, 0);
      ASSERT_EQ(win().width, 540);
      ASSERT_EQ(win().height, screen.windowHeight);
      for (bool more = true; more && !HasFailure();) {
        more = false;
        touch_oracle::Field board = read(*layer, game);
        for (size_t i = board.items.size(); i-- > 0 && !more;) {
          if (!board.items[i].placed || board.items[i].revealed) continue;
          const auto at = board.findPoint(i, [&](Vec2 p) { return board.nothingAbove(i, p); });
          if (!at) continue;
          more = true;
          tap(at->x, at->y);
          ASSERT_EQ(revealed(*layer, game).back(), int(i)) << "at " << at->x << "," << at->y;
          wait(pause);
          // A radish rises as it is pulled, and may have left the point.
          doubleTaps += read(*layer, game).topmostAt(*at) == int(i) ? 1 : 0;
          if (touchAgain(*layer, game, *at)) wait(pause);

          // The hidden items under p below item i, from the top; whether the first one has a
          // point of its own, and whether a wholly covered one lies under it.
          board = read(*layer, game);
          std::vector<int> own(board.items.size(), -1);
          const auto hasOwn = [&](size_t j) {
            if (own[j] < 0) own[j] = board.hasPointOfItsOwn(j) ? 1 : 0;
            return own[j] == 1;
          };
          const auto beneath = [&](Vec2 p, bool stopped) {
            if (board.topmostAt(p) != int(i)) return false;
            std::vector<size_t> hidden;
            for (size_t j = i; j-- > 0;)
              if (board.holdsItem(j, p) && !board.items[j].revealed) hidden.push_back(j);
            if (hidden.empty()) return false;
            if (!stopped) return !hasOwn(hidden[0]);
            return hasOwn(hidden[0]) && std::any_of(hidden.begin() + 1, hidden.end(),
                                                    [&](size_t j) { return !hasOwn(j); });
          };
          if (const auto stop = board.findPoint(i, [&](Vec2 p) { return beneath(p, true); })) {
            ++stops;
            EXPECT_FALSE(touchAgain(*layer, game, *stop));
            board = read(*layer, game);
            std::fill(own.begin(), own.end(), -1);
          }
          if (const auto pass = board.findPoint(i, [&](Vec2 p) { return beneath(p, false); })) {
            ++reaches;
            EXPECT_TRUE(touchAgain(*layer, game, *pass));
            wait(pause);
          }
        }
      }
    }
    stopsAbove += stops;
    reachesCovered += reaches;
    std::printf(
        "%s on %dx%d: %d double taps on the item just revealed; %d touches stop above a "
        "wholly covered item, %d reach one\n",
        game.className(), screen.width, screen.height, doubleTaps, stops, reaches);
  }
  EXPECT_GT(stopsAbove, 0) << "no touch met the case where the rule stops";
  EXPECT_GT(reachesCovered, 0) << "no touch reached a wholly covered item";
}

// The phone's 540 x 960, the 3:4 tablet's 540 x 720, where items cover each other most, and
// the tall phone's 540 x 1200.
INSTANTIATE_TEST_SUITE_P(Windows, ReTouches,
                         testing::Values(Screen{1080, 1920, 960}, Screen{768, 1024, 720},
                                         Screen{1080, 2400, 1200}),
                         [](const testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace minigames_test
