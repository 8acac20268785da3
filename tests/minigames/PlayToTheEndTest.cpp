// Every game can be played to game over, on every screen, for every count and seed: a
// player who touches the topmost item still hidden, at a point of its own or, for an item
// wholly under others, through revealed items, finds every hazard, and the monkey's check that
// the game can still end holds after every touch. The touches are chosen from the items as a
// dump shows them (positions, picture rectangles, scales, rotations), by the touch rule's
// independent reading (tools/oracle/TouchOracle.h), which must find each touch's item.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "game/minigames/BalloonScene.h"
#include "game/minigames/DogScene.h"
#include "game/minigames/EggScene.h"
#include "game/minigames/Games.h"
#include "game/minigames/RadishScene.h"
#include "game/shared/dataSingleton.h"
#include "tests/minigames/GameFixture.h"
#include "tools/monkey/Fields.h"
#include "tools/monkey/Invariants.h"
#include "tools/oracle/TouchOracle.h"

namespace minigames_test {
namespace {

const GameInfo& kEgg = *gameOfType(EggScene::kGameType);
const GameInfo& kRadish = *gameOfType(RadishScene::kGameType);
const GameInfo& kBalloon = *gameOfType(BalloonScene::kGameType);

struct Screen {
  const char* name;
  int width, height;
};
void PrintTo(const Screen& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

const Screen kPhone{"phone", 1080, 1920};
const Screen kTablet{"3:4 tablet", 768, 1024};
const Screen kFoldable{"foldable", 1812, 2176};
const Screen kShort{"short window", 1080, 1200};
const Screen kLandscape{"landscape phone", 1920, 1080};

class PlayToTheEndTest : public GameFixture {
 protected:
  void TearDown() override {
    engine::setSharedFieldsProvider(nullptr);
    GameFixture::TearDown();
  }

  engine::Layer* start(const GameInfo& game, const Screen& screen, uint64_t seed, int safe,
                       int hazards) {
    setUpEngine(screen.width, screen.height, seed);
    engine::setSharedFieldsProvider(&writeSharedFields);
    invariants = monkey::Invariants(monkey::Limits{});
    return GameFixture::start(game, safe, hazards);
  }

  std::string brokenRule() {
    std::string why;
    return invariants.check({}, why) ? "" : why;
  }

  struct Play {
    const std::vector<int>* revealed = nullptr;
    int safe = 0, hazard = 0, found = 0;
  };
  Play read(const engine::Layer& layer, const GameInfo& rules) {
    fields.clear();
    layer.writeFields(fields);
    Play p;
    p.revealed = fields.list(rules.revealedField);
    p.safe = fields.integer("safeCount", -1);
    p.hazard = fields.integer("hazardCount", -1);
    p.found = fields.integer("hazardsFound", -1);
    return p;
  }

  // Plays from the end of the banners: each touch goes where the topmost item still hidden
  // can be touched now, and must reveal that item. Returns the touches made.
  int playToTheEnd(const GameInfo& rules) {
    wait(3.5);
    engine::Layer& layer = *scene()->screenLayer();
    int touches = 0;
    for (int idle = 0; idle < 8 && !layer.getChildByTag(rules.flow.tags.curtain);) {
      const std::string why = brokenRule();
      EXPECT_EQ(why, "") << "after " << touches << " touches";
      if (!why.empty()) return touches;
      const Play p = read(layer, rules);
      board = touch_oracle::read(layer, rules, p.safe + p.hazard, *p.revealed);
      bool touched = false;
      for (size_t i = board.items.size(); i-- > 0 && !touched;) {
        if (!board.items[i].placed || board.items[i].revealed) continue;
        const auto at = board.pointFor(i);
        if (!at) continue;
        const size_t before = p.revealed->size();
        tap(at->x, at->y);
        ++touches;
        const Play after = read(layer, rules);
        EXPECT_EQ(after.revealed->size(), before + 1)
            << "a touch at " << at->x << "," << at->y << " for item " << i;
        if (after.revealed->size() != before + 1) return touches;
        EXPECT_EQ(size_t(after.revealed->back()), i) << "the touch revealed another item";
        touched = true;
      }
      // Nothing to touch now: wait for a dart or a drawn bone to be out of the way.
      idle = touched ? 0 : idle + 1;
      wait(0.75);
    }
    return touches;
  }

  // Plays one case and checks that it ends with every hazard found.
  void playsToGameOver(const GameInfo& game, const Screen& screen, uint64_t seed, int safe,
                       int hazards) {
    SCOPED_TRACE(testing::Message() << game.className() << " on a " << screen.name << " ("
                                    << screen.width << "x" << screen.height << "), seed " << seed
                                    << ", " << safe << " safe and " << hazards << " hazards");
    engine::Layer* layer = start(game, screen, seed, safe, hazards);
    const GameInfo& rules = game;
    playToTheEnd(game);
    const Play p = read(*layer, rules);
    EXPECT_NE(layer->getChildByTag(rules.flow.tags.curtain), nullptr) << "the game never ended";
    EXPECT_EQ(p.found, p.hazard);
  }

  monkey::Invariants invariants{monkey::Limits{}};
  touch_oracle::Field board;
};

// Deals with a hazard wholly under items drawn over it (out of reach if a revealed item took
// the touch), and deals on windows that place fewer items than the counts ask for.
TEST_F(PlayToTheEndTest, TheDealsThatCouldNeverEnd) {
  struct Case {
    const GameInfo& game;
    const Screen& screen;
    uint64_t seed;
  };
  const Case cases[] = {
      {kEgg, kPhone, 150},       {kRadish, kTablet, 3},    {kRadish, kTablet, 103},
      {kEgg, kFoldable, 2},      {kBalloon, kShort, 1},    {kBalloon, kShort, 2},
      {kBalloon, kFoldable, 1},  {kBalloon, kFoldable, 2}, {kRadish, kShort, 3},
      {kBalloon, kLandscape, 1},
  };
  for (const Case& c : cases) playsToGameOver(c.game, c.screen, c.seed, 10, 10);
}

// Where the window has room for fewer items than asked, the game deals over those it
// placed, keeps the hazards, and says so once; the shared counts stay as the panel left them.
TEST_F(PlayToTheEndTest, AWindowShortOfRoomDealsOverTheItemsPlaced) {
  start(kRadish, kShort, 3, 10, 10);
  auto* game = static_cast<RadishScene*>(scene()->screenLayer());
  ASSERT_EQ(game->placedX.size(), 18u);
  EXPECT_EQ(game->hazardCount, 10);
  EXPECT_EQ(game->safeCount, 8);
  EXPECT_EQ(game->drawOrder.size(), 18u);
  EXPECT_EQ(dataSingleton::getInstance()->safeCount, 10);
  EXPECT_EQ(dataSingleton::getInstance()->hazardCount, 10);
  EXPECT_EQ(events.count("log", "placed 18 of 20 items"), 1u);
  EXPECT_EQ(brokenRule(), "");
}

// Many seeds on every kind of screen, each game with a few counts, played to game over.
class EveryScreen : public PlayToTheEndTest, public testing::WithParamInterface<Screen> {};

TEST_P(EveryScreen, EverySeedPlaysToGameOver) {
  struct Counts {
    int safe, hazards;
  };
  const Counts counts[] = {{10, 10}, {0, 20}, {19, 1}};
  for (const GameInfo& game : allGames())
    for (uint64_t seed = 1; seed <= 15; ++seed)
      for (Counts c : counts)
        if (!HasFailure()) playsToGameOver(game, GetParam(), seed, c.safe, c.hazards);
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryScreen,
                         testing::Values(kPhone, kTablet, kFoldable, kShort, kLandscape),
                         [](const testing::TestParamInfo<Screen>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace minigames_test
