// The monkey's invariants held against a screen that breaks them one at a time: each case
// must be reported with a message that says what broke, and the unbroken screen must pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/ImageButton.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/minigames/Games.h"
#include "tests/support/EngineFixture.h"
#include "tools/monkey/Invariants.h"

namespace {

using engine::Ref;

// The shared record as a test sets it.
int gSharedSafe = 1;
int gSharedHazard = 1;
// Stands in for the game's own provider of the shared record. SetUp installs it and the cases
// alter the two counts behind it. Returning true says that a record exists.
bool writeShared(engine::FieldWriter& w) {
  w.field("safeCount", gSharedSafe);
  w.field("hazardCount", gSharedHazard);
  w.field("gameType", 2);
  return true;
}

// A game screen whose play fields the test sets: by default a radish game of one safe item
// and one hazard, nothing revealed yet, in play.
class FakeGame : public engine::Layer {
 public:
  // Serves both as the reported screen name and as the key for gameNamed(), so changing it also
  // changes the item tags, the revealed field's name and the curtain tag that the methods below
  // use.
  const char* cls = "RadishScene";
  int safeCount = 1, hazardCount = 1, hazardsFound = 0, playState = 1;
  // drawOrder[i] is the number dealt to item i, and a number above safeCount is a hazard. With {2,
  // 1} and safeCount 1, item 0 is the hazard (2 > 1) and item 1 is safe.
  std::vector<int> drawOrder{2, 1};
  std::vector<int> revealed;
  bool writeRevealed = true;

  // The items, apart and inside the window: tags 0..3 serve every game's first two items.
  bool init() override {
    if (!engine::Layer::init()) return false;
    for (int tag = 0; tag < 4; ++tag) {
      auto item = engine::Sprite::create("common/stop.png");
      item->setScale(0.1f);
      // Tags 0 and 1 stand at (100, 300) and (300, 300), tags 2 and 3 at (100, 550) and (300,
      // 550). The tap test expects RadishScene's item 0 at (100, 550), which is tag 2.
      item->setPosition(float(100 + 200 * (tag % 2)), float(300 + 250 * (tag / 2)));
      item->setTag(tag);
      addChild(item);
    }
    return true;
  }
  engine::Node* item(int i) const { return getChildByTag(gameNamed(cls)->flow.firstItemTag + i); }

  const char* className() const override { return cls; }
  void writeFields(engine::FieldWriter& w) const override {
    w.field("safeCount", safeCount);
    w.field("hazardCount", hazardCount);
    w.field("drawOrder", drawOrder);
    w.field("playState", playState);
    w.field("hazardsFound", hazardsFound);
    // The field's name depends on the game, for example pulledRadishes for RadishScene. Leaving it
    // out is how the "fields missing" case breaks the dump.
    if (writeRevealed) w.field(gameNamed(cls)->revealedField, revealed);
  }
  // Reveals item i as the game would.
  void reveal(int i) {
    // Changes the record alone: no node moves or disappears. The DogScene case relies on this to
    // leave a revealed item resting in the window.
    revealed.push_back(i);
    if (drawOrder[size_t(i)] > safeCount) ++hazardsFound;
  }
  void showGameOver() {
    auto curtain = engine::Sprite::create("common/stop.png");
    // The curtain carries the tag of the game named by cls. hazardsFound is left as it is, so a
    // case can show game over too early.
    curtain->setTag(gameNamed(cls)->flow.tags.curtain);
    addChild(curtain);
    playState = 0;
  }
};

class InvariantsTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Tests also call SetUp in mid-course to start over, so the globals and the invariants' memory
    // of earlier checks are reset here along with the game.
    gSharedSafe = gSharedHazard = 1;
    invariants = monkey::Invariants(monkey::Limits{});
    engine::setSharedFieldsProvider(&writeShared);
    game = engine::createAndInit<FakeGame>();
    auto scene = engine::Scene::create();
    scene->addChild(game);
    run(scene);
    step();
  }
  void TearDown() override {
    // The provider is set engine-wide and reads this file's globals, so it is withdrawn before the
    // engine is let go.
    engine::setSharedFieldsProvider(nullptr);
    EngineFixture::TearDown();
  }
  // Checks once; returns "" when every invariant holds, else the message.
  std::string check(monkey::FrameCost cost = {}) {
    std::string why;
    return invariants.check(cost, why) ? "" : why;
  }

  Ref<FakeGame> game;
  monkey::Invariants invariants{monkey::Limits{}};
};

TEST_F(InvariantsTest, AGameThatKeepsTheRulesPassesAndItsGameOverIsCountedOnce) {
  EXPECT_EQ(check(), "");
  game->reveal(1);  // the safe one
  EXPECT_EQ(check(), "");
  game->reveal(0);  // the hazard: the last one
  game->showGameOver();
  EXPECT_EQ(check(), "");
  EXPECT_EQ(check(), "");
  // Two checks saw the same curtain, yet it counts as one game over.
  EXPECT_EQ(invariants.gameOvers().at("RadishScene"), 1u);
  EXPECT_GT(invariants.checksPassed(), 10u);
}

struct BrokenCase {
  const char* name;
  std::function<void(FakeGame&)> breakIt;
  // Part of the expected report, matched anywhere in it, so the wording around it may vary.
  const char* message;
};

TEST_F(InvariantsTest, EachBrokenInvariantIsReportedByName) {
  // The cases start from the passing state of SetUp and change as little as they need. In the
  // first, 15 + 6 = 21 is just over the limit of 20.
  const std::vector<BrokenCase> cases = {
      {"shared counts over 20", [](FakeGame&) { gSharedSafe = 15, gSharedHazard = 6; },
       "the shared counts are safeCount 15 and hazardCount 6"},
      {"a game's counts are not the shared ones", [](FakeGame&) { gSharedHazard = 0; },
       "plays with 1 safe and 1 hazards on 1 items placed, while the shared counts are 1 and 0"},
      {"a hazard dealt to an item never placed",
       [](FakeGame& g) { g.removeChild(g.item(0), true); },
       "plays with 1 safe and 1 hazards on 1 items placed"},
      {"a hazard outside the window", [](FakeGame& g) { g.item(0)->setPosition(100, -500); },
       "RadishScene can never end: it needs 1 hazards, but no sequence of touches from here "
       "reaches hazard item(s) 0"},
      {"a hazard under a button",
       [](FakeGame& g) {
         auto button = engine::ImageButton::create("common/back.png", "common/back_2.png",
                                                   [](engine::Node*) {});
         button->setScale(4);
         button->setPosition(g.item(0)->position());
         auto menu = engine::Menu::create({button});
         // With anchor and position at zero, the menu's coordinates match the layer's, so the
         // button given item 0's position really covers that item.
         menu->setAnchorPoint({0, 0});
         menu->setPosition(0, 0);
         g.addChild(menu);
       },
       "can never end"},
      {"a drawn bone that stays in the window",
       [](FakeGame& g) {
         g.cls = "DogScene";
         g.reveal(1);
       },
       "DogScene's item 1 was revealed and rests at"},
      {"draw order with a value twice",
       [](FakeGame& g) {
         g.drawOrder = {1, 1};
       },
       "drawOrder [1,1] is not a permutation of 1..2"},
      {"draw order too short", [](FakeGame& g) { g.drawOrder = {1}; },
       "is not a permutation of 1..2"},
      {"more hazards found than there are", [](FakeGame& g) { g.hazardsFound = 2; },
       "hazardsFound is 2 (before: 0) with hazardCount 1"},
      {"a hazard revealed but not counted", [](FakeGame& g) { g.revealed = {0}; },
       "revealed 1 hazards (pulledRadishes [0]) but counts hazardsFound 0"},
      {"an item revealed twice",
       [](FakeGame& g) {
         // Item 1 is safe, so the hazard count of 0 still agrees and the repeated index is what
         // remains to report.
         g.revealed = {1, 1};
       },
       "names an item twice"},
      {"game over before the last hazard", [](FakeGame& g) { g.showGameOver(); },
       "shows game over with 0 of 1 hazards found"},
      {"the last hazard found and no game over", [](FakeGame& g) { g.reveal(0); },
       "found all 1 hazards but shows no game over"},
      {"still in play after game over",
       [](FakeGame& g) {
         // The game is first ended properly, with its one hazard found and the curtain shown, so
         // that playState is the sole contradiction.
         g.reveal(0);
         g.showGameOver();
         g.playState = 1;
       },
       "is over but its playState is 1"},
      {"fields missing", [](FakeGame& g) { g.writeRevealed = false; }, "does not show the fields"},
      {"the screen left off its rest", [](FakeGame& g) { g.setPosition(1, 0); },
       "layer rests at (1, 0)"},
      {"two darts",
       [](FakeGame& g) {
         g.cls = "BalloonScene";
         for (int i = 0; i < 2; ++i) {
           auto dart = engine::Sprite::create("balloon/dart.png");
           dart->setTag(30);
           g.addChild(dart);
         }
       },
       "BalloonScene shows 2 darts"},
      {"nodes that grow",
       [](FakeGame& g) {
         for (int i = 0; i < 200; ++i) g.addChild(engine::Node::create());
       },
       "nodes, over the bound of 160"},
      {"listeners that grow",
       [](FakeGame&) {
         for (int i = 0; i < 20; ++i)
           engine::SceneManager::instance().eventDispatcher().addTouchListener(
               engine::TouchListener::create(), 1);
       },
       "registered listeners, over the bound of 16"},
      {"actions that grow",
       [](FakeGame& g) {
         // Repeating forever keeps the actions from finishing, so 130 are still running when the
         // check counts them.
         for (int i = 0; i < 130; ++i)
           g.runAction(engine::RepeatForever::create(engine::Delay::create(1)));
       },
       "running actions, over the bound of 120"},
      {"callbacks that grow",
       [](FakeGame& g) {
         // Nine separate keys are one more than the bound of 8. The fake game schedules nothing
         // itself, so the report can name exactly 9.
         static const char* keys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
         for (const char* k : keys)
           g.schedule(
               k, [](float) {}, 1);
       },
       "9 scheduled callbacks, over the bound of 8"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once and will run TearDown once more after the loop, so
    // both must bear being repeated.
    SetUp();
    // Shows that the fault comes from breakIt alone, and gives the invariants an earlier state to
    // compare with, as in "hazardsFound is 2 (before: 0)".
    ASSERT_EQ(check(), "");
    c.breakIt(*game);
    // The check after << runs only when the expectation fails. It is then a second check, made
    // after the first has already seen the broken state.
    EXPECT_NE(check().find(c.message), std::string::npos) << check();
    TearDown();
  }
}

TEST_F(InvariantsTest, AHangIsASecondOfFrameThatAlsoSpentItsTimeComputing) {
  const double bound = monkey::Limits{}.hangMs;
  EXPECT_GE(bound, 1000);
  // The cost is wall-clock time, then CPU time. A frame exactly at the bound in both already
  // counts as a hang.
  EXPECT_NE(check({bound, bound}).find("hang bound"), std::string::npos);
  // Time spent waiting for the processor (wall clock long, CPU time short) is not the
  // engine's doing, and a slow frame short of a hang is only reported.
  EXPECT_EQ(check({bound * 2, bound / 2}), "");
  EXPECT_EQ(check({bound / 2, bound / 2}), "");
}

// The monkey says beforehand which item a tap must reveal; the fake game reveals none, or the
// one the test names.
TEST_F(InvariantsTest, ATapMustRevealTheItemTheRulesSay) {
  const engine::Vec2 onItem0 = game->item(0)->position();
  // Sets the expectation for the next check. The fake game reacts to no touch, so the tap is never
  // sent and the check finds -1, meaning nothing revealed.
  invariants.beforeTap(onItem0);
  EXPECT_NE(check().find("RadishScene: a tap at (100, 550) should reveal item 0, but revealed -1"),
            std::string::npos)
      << check();
  invariants.beforeTap(onItem0);
  game->reveal(1);
  EXPECT_NE(check().find("should reveal item 0, but revealed 1"), std::string::npos);
  // Item 1 is now revealed against the rules, so the last part needs a fresh game and fresh
  // invariants.
  SetUp();
  invariants.beforeTap(onItem0);
  game->reveal(0);
  // Item 0 is the only hazard. Without the curtain the check would fail for a finished game that
  // shows no game over, whatever the tap rule says.
  game->showGameOver();
  EXPECT_EQ(check(), "");
  invariants.beforeTap({300, 900});  // on no item: nothing may be revealed
  EXPECT_EQ(check(), "");
}

TEST_F(InvariantsTest, AScreenThatFailedToBuildIsReported) {
  // Replaces the fixture's scene with an empty one, as if the screen's layer had never been
  // created.
  run(engine::Scene::create());
  step();
  EXPECT_NE(check().find("holds no screen layer"), std::string::npos);
}

}  // namespace
