/*
 * Runs the egg game on the fixture's engine and checks its placement, colours, touches, birds and
 * game over through the scene's own lists, its child nodes and the recorded events. Egg i is the
 * child tagged i + 1, and the same i indexes placedX, placedY and drawOrder and is the value
 * stored in the colour and opened lists. The touch tests start a game, wait for play to begin,
 * move the eggs to known places and then tap. Events pile up from the start of the screen, so a
 * test clears them just before the touch whose sounds, vibrations or log lines it counts.
 */
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/SceneManager.h"
#include "game/minigames/EggScene.h"
#include "tests/minigames/GameFixture.h"

namespace minigames_test {
namespace {

using engine::Vec2;

// The node with this tag appears at game over, so the tests take its absence to mean that the game
// still runs.
const int kCurtain = playFlowConfig(EggScene::kGameType).tags.curtain;

class EggTest : public GameFixture {
 protected:
  EggScene* startEgg(int safe, int hazards) { return start<EggScene>(safe, hazards); }
  // Puts every egg where no two hit rectangles overlap, so a test can open the one it means.
  static void spreadEggs(EggScene* game) {
    // Goes by the eggs placed, not the counts asked for, since a short window may hold fewer.
    for (size_t i = 0; i < game->placedX.size(); ++i)
      game->getChildByTag(int(i) + 1)->setPosition(apart(int(i)));
  }
  // An egg missing from pinkEggs counts as yellow; the placement test checks that the two lists
  // split the eggs between them.
  static bool isPink(const EggScene* game, int i) {
    for (int p : game->pinkEggs)
      if (p == i) return true;
    return false;
  }
  // Keeps the egg lines in the order logged and drops the rest of the log. The rfind call with
  // position 0 is a prefix test, so "egg 0" and "egg 1" both pass.
  std::vector<std::string> eggLogLines() const {
    std::vector<std::string> lines;
    for (const auto& e : events.ofType("log"))
      if (e.a.rfind("egg ", 0) == 0 || e.a == "pinkegg" || e.a == "yellowegg" || e.a == "pink")
        lines.push_back(e.a);
    return lines;
  }
};

struct Screen {
  int width, height;
  bool roomForAll;  // 20 eggs always fit
};

// Tall screens have room for 20 eggs; on short ones (design height under 165 gives no row
// of the grid at all) placement must still end, on the one row it keeps.
TEST_F(EggTest, PlacementEndsKeepsTheSpacingAndStaysOnTheGrid) {
  for (Screen screen :
       {Screen{1080, 1920, true}, Screen{1080, 2400, true}, Screen{1080, 700, false},
        Screen{1080, 320, false}, Screen{1080, 200, false}, Screen{1080, 2, false}}) {
    SCOPED_TRACE(testing::Message() << screen.width << "x" << screen.height);
    // The engine comes first because setCounts copies the current window size into the shared
    // record.
    setUpEngine(screen.width, screen.height, 5);
    events.clear();
    setCounts(12, 8);
    auto game = EggScene::create();
    ASSERT_TRUE(game);
    const int w = game->winWidth, h = game->winHeight;
    // The grid as the test works it out: 540 x 960 gives 440 / 15 = 29 columns and 810 / 15 = 54
    // rows, so x runs from 50 to 470 and y from 60 to 855. A height of 160 gives 10 / 15 = 0 rows,
    // raised to 1.
    const int cols = std::max((w - 100) / 15, 1), rows = std::max((h - 150) / 15, 1);
    const size_t placed = game->placedX.size();
    ASSERT_EQ(game->placedY.size(), placed);
    ASSERT_LE(placed, 20u);
    ASSERT_GE(placed, 1u);
    if (screen.roomForAll) {
      EXPECT_EQ(placed, 20u);
    }
    // Two eggs clash only when they are close on both axes. On the 15-unit grid that means fewer
    // than five columns and fewer than four rows apart: 60 across and 45 up clash, 75 across or 60
    // up do not. The index in except leaves an egg out of its own check.
    auto collides = [&](int x, int y, size_t except) {
      for (size_t j = 0; j < placed; ++j)
        if (j != except && std::abs(x - game->placedX[j]) <= 69 &&
            std::abs(y - game->placedY[j]) <= 59)
          return true;
      return false;
    };
    for (size_t i = 0; i < placed; ++i) {
      const int x = game->placedX[i], y = game->placedY[i];
      EXPECT_EQ((x - 50) % 15, 0);
      EXPECT_EQ((y - 60) % 15, 0);
      EXPECT_TRUE(x >= 50 && x <= 50 + 15 * (cols - 1)) << x;
      EXPECT_TRUE(y >= 60 && y <= 60 + 15 * (rows - 1)) << y;
      EXPECT_FALSE(collides(x, y, i)) << "egg " << i << " breaks the spacing";
      EXPECT_EQ(game->getChildByTag(int(i) + 1)->position(), Vec2(float(x), float(y)));
    }
    // Fewer than N placed only when no free cell of the grid is left.
    if (placed < 20) {
      // Passing placed as the index to skip matches no egg, so each cell is held against them all.
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
          ASSERT_TRUE(collides(50 + 15 * c, 60 + 15 * r, placed)) << "cell " << c << "," << r;
    }
    // Each egg is in one of the two colour lists, with its closed picture.
    std::set<int> coloured(game->pinkEggs.begin(), game->pinkEggs.end());
    coloured.insert(game->yellowEggs.begin(), game->yellowEggs.end());
    // The set's size shows that no egg lacks a colour, and the sum of the list sizes that none is
    // listed twice.
    EXPECT_EQ(coloured.size(), placed);
    EXPECT_EQ(game->pinkEggs.size() + game->yellowEggs.size(), placed);
    for (size_t i = 0; i < placed; ++i)
      EXPECT_EQ(picture(game->getChildByTag(int(i) + 1)),
                isPink(game.get(), int(i)) ? "egg/egg_1.png" : "egg/egg_3.png");
  }
}

// Building the screen logs two lines per egg in index order. Later, of one yellow and one pink egg
// opened, just the pink one adds a line.
TEST_F(EggTest, DebugLinesNameEachEggsColourAndThePinkBirds) {
  EggScene* game = startEgg(20, 0);
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    const bool pink = isPink(game, i);
    expected.push_back(pink ? "egg 0" : "egg 1");
    expected.push_back(pink ? "pinkegg" : "yellowegg");
  }
  EXPECT_EQ(eggLogLines(), expected);
  // Both lists are indexed at 0 below, so the deal must have given each colour at least one egg.
  ASSERT_FALSE(game->pinkEggs.empty());
  ASSERT_FALSE(game->yellowEggs.empty());

  untilPlay(game);
  spreadEggs(game);
  events.clear();
  tapAt(apart(game->yellowEggs[0]));
  tapAt(apart(game->pinkEggs[0]));
  EXPECT_EQ(eggLogLines(), std::vector<std::string>{"pink"});
}

TEST_F(EggTest,
       TheTopmostEggTakesTheTouchAndOnlyTheHiddenOneNextBeneathIsReachedThroughAnOpenedOne) {
  EggScene* game = startEgg(4, 0);
  // Eggs 0, 1 and 2 in one column: 1 reaches above 0 (rectangle y 360..560 over 300..500)
  // and 2 below it (240..440), so 0 has no point of its own; 1 keeps its top. 3 stands alone.
  game->getChildByTag(1)->setPosition(200, 400);
  game->getChildByTag(2)->setPosition(200, 460);
  game->getChildByTag(3)->setPosition(200, 340);
  // Its rectangle spans x 370..470, clear of the column's 150..250.
  game->getChildByTag(4)->setPosition(420, 400);
  tap(200, 430);
  EXPECT_TRUE(game->openedEggs.empty()) << "a touch before play opens nothing";

  untilPlay(game);
  tap(200, 430);  // inside all three rectangles: the topmost egg
  EXPECT_EQ(game->openedEggs, std::vector<int>{2});
  tap(200, 430);  // the hidden egg next beneath, 1, has a point of its own: nothing opens
  EXPECT_EQ(game->openedEggs, std::vector<int>{2});
  tap(200, 550);  // there
  EXPECT_EQ(game->openedEggs, (std::vector<int>{2, 1}));
  tap(200, 430);  // through the opened eggs to the one that can be touched nowhere else
  EXPECT_EQ(game->openedEggs, (std::vector<int>{2, 1, 0}));
  // The point is 420 + 50, 400 + 100, so the edges count as inside.
  tap(470, 500);  // egg 3 alone, on its rectangle's right and top edges
  EXPECT_EQ(game->openedEggs, (std::vector<int>{2, 1, 0, 3}));
  tap(100, 800);  // nowhere
  EXPECT_EQ(game->openedEggs, (std::vector<int>{2, 1, 0, 3}));
}

TEST_F(EggTest, ASafeEggReleasesItsColoursBirdThatFliesOffTheTop) {
  EggScene* game = startEgg(20, 0);
  untilPlay(game);
  spreadEggs(game);
  struct Colour {
    bool pink;
    const char *opened, *frame1, *frame2, *sound;
    float scale;
  };
  for (Colour colour :
       {Colour{true, "egg/egg_2.png", "egg/bird_1.png", "egg/bird_2.png", "music/bird_1.mp3", 0.9f},
        Colour{false, "egg/egg_4.png", "egg/bird_3.png", "egg/bird_4.png", "music/bird_2.mp3",
               0.6f}}) {
    SCOPED_TRACE(colour.pink ? "pink" : "yellow");
    const int egg = colour.pink ? game->pinkEggs[0] : game->yellowEggs[0];
    const Vec2 at = apart(egg);
    events.clear();
    tapAt(at);
    EXPECT_EQ(picture(game->getChildByTag(egg + 1)), colour.opened);
    EXPECT_EQ(events.count("sound", colour.sound), 1u);
    EXPECT_EQ(events.count("vibrate"), 0u);
    // The bird is the child added last, so it must be fetched right after the tap.
    engine::Node* bird = game->children().back().get();
    EXPECT_EQ(picture(bird), colour.frame1);
    EXPECT_EQ(bird->position(), Vec2(at.x - 60, at.y + 60));
    EXPECT_FLOAT_EQ(bird->scale(), colour.scale);
    // The waits sample the middle of a frame's 0.3 s: 0.45 s falls in the second picture, 0.75 s
    // in the first again. At 1.55 s the flight is over and the bird rests 100 above the top edge.
    wait(0.45);
    EXPECT_EQ(picture(bird), colour.frame2);
    wait(0.3);
    EXPECT_EQ(picture(bird), colour.frame1) << "the two frames alternate every 0.3 s";
    wait(0.8);
    EXPECT_FLOAT_EQ(bird->position().y, float(game->winHeight + 100));
    EXPECT_GE(bird->position().x, float(-game->winWidth));
    EXPECT_LE(bird->position().x, float(game->winWidth - 1));
  }
  EXPECT_EQ(game->getChildByTag(kCurtain), nullptr) << "no hazard, no game over";
}

// With two hazards, the first shows what a hazard does on its own and the second what the last one
// adds.
TEST_F(EggTest, AHazardEggBreaksAndTheLastOneEndsTheGameWithinTheTouch) {
  EggScene* game = startEgg(1, 2);
  untilPlay(game);
  spreadEggs(game);
  std::vector<int> hazards;
  int safe = -1;
  for (int i = 0; i < 3; ++i) {
    // A draw number above the safe count, here 1, marks a hazard: an order of 2, 1, 3 makes eggs 0
    // and 2 hazards and egg 1 safe.
    if (game->drawOrder[size_t(i)] > 1)
      hazards.push_back(i);
    else
      safe = i;
  }
  ASSERT_EQ(hazards.size(), 2u);

  events.clear();
  tapAt(apart(hazards[0]));
  EXPECT_EQ(game->hazardsFound, 1);
  // A hazard egg opens to the same picture as a safe one of its colour; the broken egg is a
  // separate node added on top.
  EXPECT_EQ(picture(game->getChildByTag(hazards[0] + 1)),
            isPink(game, hazards[0]) ? "egg/egg_2.png" : "egg/egg_4.png");
  EXPECT_EQ(events.count("sound", "music/eggbreak.wav"), 1u);
  ASSERT_EQ(events.count("vibrate"), 1u);
  EXPECT_EQ(events.ofType("vibrate")[0].number, 1.0);
  engine::Node* broken = game->children().back().get();
  EXPECT_EQ(picture(broken), "egg/eggfail.png");
  EXPECT_EQ(broken->position(), apart(hazards[0]) + Vec2(-60, 60));
  EXPECT_FLOAT_EQ(broken->scale(), 0.7f);
  EXPECT_GE(game->numberOfRunningActions(), 1u) << "the screen shakes";
  EXPECT_EQ(game->getChildByTag(kCurtain), nullptr);
  wait(1.1);
  EXPECT_EQ(game->position(), Vec2(0, 0)) << "the shake puts the screen back";

  tapAt(apart(hazards[1]));
  EXPECT_EQ(events.count("sound", "music/eggbreak.wav"), 2u);
  EXPECT_EQ(events.count("vibrate"), 2u);
  EXPECT_NE(game->getChildByTag(kCurtain), nullptr) << "game over in the same touch";
  EXPECT_FALSE(game->playState);
  // A safe egg is still closed here, so an unchanged count shows that the touch was refused, not
  // that nothing was left to open.
  tapAt(apart(safe));
  EXPECT_EQ(game->openedEggs.size(), 2u) << "no egg opens after game over";
}

}  // namespace
}  // namespace minigames_test
