#include <algorithm>
#include <string>
#include <vector>

#include "game/minigames/Games.h"
#include "tests/minigames/GameFixture.h"

// The counts' corner cases in each of the four games: no items, no hazard, no safe item, one
// item, and the full twenty. Each game is played item by item to its end.
namespace minigames_test {
namespace {

// What a game sounds like: the hazard's sound, and how the safe outcome's sound begins.
struct Sounds {
  int gameType;
  const char* hazard;
  const char* safe;
};
constexpr Sounds kSounds[] = {
    {1, "music/eggbreak.wav", "music/bird_"},
    {2, "music/wrong.wav", "music/right.wav"},
    {3, "music/dogbark.wav", "music/cat.mov"},
    {4, "music/pop.wav", "music/balloon.wav"},
};

struct Counts {
  int safe, hazards;
};

class CommonCasesTest : public GameFixture {
 protected:
  // Plays one game: every item in turn, each at a place of its own, with time for a throw
  // between touches. Returns the screen for the checks.
  engine::Layer* play(const GameInfo& game, Counts counts, std::vector<size_t>& revealedAfterEach,
                      int& curtainAt) {
    engine::Layer* layer = start(game, counts.safe, counts.hazards);
    const int n = counts.safe + counts.hazards;
    for (int i = 0; i < n; ++i) {
      engine::Node* item = layer->getChildByTag(i + game.flow.firstItemTag);
      EXPECT_NE(item, nullptr) << "item " << i << " is missing";
      if (!item) return layer;
      item->setPosition(apart(i));
      item->setRotation(0);
    }
    EXPECT_EQ(layer->getChildByTag(n + game.flow.firstItemTag), nullptr) << "one item too many";
    wait(kPlayBegins);
    EXPECT_EQ(field(*layer, "playState"), 1);
    curtainAt = -1;
    for (int i = 0; i < n; ++i) {
      tapAt(apart(i));
      revealedAfterEach.push_back(list(*layer, game.revealedField).size());
      if (curtainAt < 0 && layer->getChildByTag(game.flow.tags.curtain)) curtainAt = i;
      wait(0.8);
    }
    // Touches where nothing lies, and on the items again, change nothing.
    for (engine::Vec2 p : {engine::Vec2(5, 900), engine::Vec2(300, 940), apart(0), apart(n - 1)})
      tapAt(p);
    wait(4);
    return layer;
  }

  void check(const GameInfo& game, const Sounds& sounds, Counts counts) {
    SCOPED_TRACE(testing::Message() << game.className() << " " << counts.safe << " safe, "
                                    << counts.hazards << " hazards");
    std::vector<size_t> revealedAfterEach;
    int curtainAt = -1;
    engine::Layer* layer = play(game, counts, revealedAfterEach, curtainAt);
    const int n = counts.safe + counts.hazards;
    const std::vector<int> order = list(*layer, "drawOrder");
    ASSERT_EQ(order.size(), size_t(n));
    // The items are touched in index order; the one that finds the last hazard ends the
    // game (with no safe item, the N-th), and none is revealed after it.
    int lastHazard = -1;
    for (int i = 0; i < n; ++i)
      if (order[size_t(i)] > counts.safe) lastHazard = i;
    const int reached = counts.hazards > 0 ? lastHazard + 1 : n;
    int safeRevealed = 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(revealedAfterEach[size_t(i)], size_t(std::min(i + 1, reached))) << "touch " << i;
      if (i < reached && order[size_t(i)] <= counts.safe) ++safeRevealed;
    }
    EXPECT_EQ(list(*layer, game.revealedField).size(), size_t(reached));
    EXPECT_EQ(field(*layer, "hazardsFound"), counts.hazards);
    EXPECT_EQ(soundsStartingWith(sounds.hazard), size_t(counts.hazards));
    EXPECT_EQ(events.count("vibrate"), size_t(counts.hazards));
    EXPECT_EQ(soundsStartingWith(sounds.safe), size_t(safeRevealed));
    if (counts.hazards == 0) {
      EXPECT_EQ(curtainAt, -1) << "nothing ends a game without hazards";
      EXPECT_EQ(field(*layer, "playState"), 1);
      EXPECT_EQ(events.count("sound", "music/gameover.mp3"), 0u);
    } else {
      EXPECT_EQ(curtainAt, lastHazard);
      EXPECT_EQ(field(*layer, "playState"), 0);
      EXPECT_EQ(events.count("sound", "music/gameover.mp3"), 1u);
    }
  }
};

TEST_F(CommonCasesTest, EveryGameAtTheEdgesOfItsCounts) {
  const Counts cases[] = {{0, 0}, {5, 0}, {0, 4}, {12, 8}, {3, 2}, {1, 0}, {0, 1}};
  ASSERT_EQ(allGames().size(), std::size(kSounds));
  for (const Sounds& sounds : kSounds) {
    const GameInfo& game = *gameOfType(sounds.gameType);
    for (Counts c : cases) {
      setUpEngine(1080, 1920, uint64_t(c.safe * 31 + c.hazards));
      events.clear();
      check(game, sounds, c);
    }
  }
}

}  // namespace
}  // namespace minigames_test
