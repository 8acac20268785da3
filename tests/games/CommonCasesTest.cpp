#include <algorithm>
#include <string>
#include <vector>

#include "minigames/BalloonScene.h"
#include "minigames/DogScene.h"
#include "minigames/EggScene.h"
#include "tests/games/GameFixture.h"

// The counts' corner cases in each of the three games: no items, no hazard, no safe item and
// the full twenty. Each game is played item by item to its end.
namespace games_test {
namespace {

// What the table needs to know of a game screen.
struct Kind {
  const char* name;
  int firstItemTag;
  int curtainTag;
  const char* hazardSound;
  const char* safeSounds;  // the start of the path of the safe outcome's sound
};

struct Counts {
  int safe, hazards;
};

class CommonCasesTest : public GameFixture {
 protected:
  // Plays one game: every item in turn, each at a place of its own, with time for a throw
  // between touches. Returns the screen for the checks.
  template <class G>
  G* play(Counts counts, const Kind& kind, std::vector<size_t>& revealedAfterEach, int& curtainAt) {
    G* game = start<G>(counts.safe, counts.hazards);
    const int n = counts.safe + counts.hazards;
    for (int i = 0; i < n; ++i) {
      engine::Node* item = game->getChildByTag(i + kind.firstItemTag);
      EXPECT_NE(item, nullptr) << "item " << i << " is missing";
      if (!item) return game;
      item->setPosition(apart(i));
      item->setRotation(0);
    }
    untilPlay(game);
    curtainAt = -1;
    for (int i = 0; i < n; ++i) {
      tapAt(apart(i));
      revealedAfterEach.push_back(revealed(game));
      if (curtainAt < 0 && game->getChildByTag(kind.curtainTag)) curtainAt = i;
      wait(0.8);
    }
    // Touches where nothing lies, and on the items again, change nothing.
    for (engine::Vec2 p : {engine::Vec2(5, 900), engine::Vec2(300, 940), apart(0), apart(n - 1)})
      tapAt(p);
    wait(4);
    return game;
  }
  size_t soundsStartingWith(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& e : events.ofType("sound")) n += e.a.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  static size_t revealed(const EggScene* g) { return g->openedEggs.size(); }
  static size_t revealed(const DogScene* g) { return g->takenBones.size(); }
  static size_t revealed(const BalloonScene* g) { return g->poppedBalloons.size(); }

  template <class G>
  void check(Counts counts, const Kind& kind) {
    SCOPED_TRACE(testing::Message()
                 << kind.name << " " << counts.safe << " safe, " << counts.hazards << " hazards");
    std::vector<size_t> revealedAfterEach;
    int curtainAt = -1;
    G* game = play<G>(counts, kind, revealedAfterEach, curtainAt);
    const int n = counts.safe + counts.hazards;
    EXPECT_EQ(game->drawOrder.size(), size_t(n));
    // The items are touched in index order; the one that finds the last hazard ends the
    // game (with no safe item, the N-th), and none is revealed after it.
    int lastHazard = -1;
    for (int i = 0; i < n; ++i)
      if (game->drawOrder[size_t(i)] > counts.safe) lastHazard = i;
    const int reached = counts.hazards > 0 ? lastHazard + 1 : n;
    int safeRevealed = 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(revealedAfterEach[size_t(i)], size_t(std::min(i + 1, reached))) << "touch " << i;
      if (i < reached && game->drawOrder[size_t(i)] <= counts.safe) ++safeRevealed;
    }
    EXPECT_EQ(revealed(game), size_t(reached));
    EXPECT_EQ(game->hazardsFound, counts.hazards);
    EXPECT_EQ(soundsStartingWith(kind.hazardSound), size_t(counts.hazards));
    EXPECT_EQ(events.count("vibrate"), size_t(counts.hazards));
    EXPECT_EQ(soundsStartingWith(kind.safeSounds), size_t(safeRevealed));
    if (counts.hazards == 0) {
      EXPECT_EQ(curtainAt, -1) << "nothing ends a game without hazards";
      EXPECT_EQ(int(game->playState), 1);
      EXPECT_EQ(events.count("sound", "music/gameover.mp3"), 0u);
    } else {
      EXPECT_EQ(curtainAt, lastHazard);
      EXPECT_EQ(int(game->playState), 0);
      EXPECT_EQ(events.count("sound", "music/gameover.mp3"), 1u);
    }
  }
};

const Counts kCases[] = {{0, 0}, {5, 0}, {0, 4}, {12, 8}, {3, 2}};

TEST_F(CommonCasesTest, Egg) {
  for (Counts c : kCases) {
    setUpEngine(1080, 1920, uint64_t(c.safe * 31 + c.hazards));
    events.clear();
    check<EggScene>(c, {"egg", 1, 34, "music/eggbreak.wav", "music/bird_"});
  }
}

TEST_F(CommonCasesTest, Dog) {
  for (Counts c : kCases) {
    setUpEngine(1080, 1920, uint64_t(c.safe * 31 + c.hazards));
    events.clear();
    check<DogScene>(c, {"dog", 1, 36, "music/dogbark.wav", "music/cat.mov"});
  }
}

TEST_F(CommonCasesTest, Balloon) {
  for (Counts c : kCases) {
    setUpEngine(1080, 1920, uint64_t(c.safe * 31 + c.hazards));
    events.clear();
    check<BalloonScene>(c, {"balloon", 0, 62, "music/pop.wav", "music/balloon.wav"});
  }
}

}  // namespace
}  // namespace games_test
