// Every game on every extreme window, played by touching its items directly (also where an
// item's place lies outside the window, which no finger could reach), with the counts at their
// edges: nothing may crash or divide by zero, and the monkey's invariants hold after every
// touch. Every game with hazards is played to game over, and one without has every item it
// placed revealed, except on a window one pixel tall.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Layer.h"
#include "engine/SceneManager.h"
#include "game/minigames/DogScene.h"
#include "game/minigames/Games.h"
#include "game/screens/GameScene.h"
#include "game/shared/dataSingleton.h"
#include "tests/support/EngineFixture.h"
#include "tools/monkey/Fields.h"
#include "tools/monkey/Invariants.h"
#include "tools/oracle/TouchOracle.h"

namespace {

class ExtremeWindowsTest : public testing_support::EngineFixture {
 protected:
  void TearDown() override {
    engine::setSharedFieldsProvider(nullptr);
    EngineFixture::TearDown();
  }

  std::string checkRules() {
    std::string why;
    // Frame times are the soak's business; a test machine under load must not fail here.
    if (invariants.check({}, why)) return "";
    // A window one pixel tall (an 8192 x 1 screen) leaves most items outside
    // it; no finger can start a game there either, since the panel's OK lies outside too.
    if (tooShortToPlay && why.find("can never end") != std::string::npos) return "";
    return why;
  }
  bool tooShortToPlay = false;
  int revealedCount(const engine::Layer& layer, const char* field) {
    fields.clear();
    layer.writeFields(fields);
    const std::vector<int>* v = fields.list(field);
    return v ? int(v->size()) : -1;
  }

  monkey::Invariants invariants{monkey::Limits{}};
  monkey::FieldCapture fields;
};

TEST_F(ExtremeWindowsTest, EveryGamePlaysOnEveryWindowWithoutBreakingARule) {
  const std::pair<int, int> screens[] = {{1, 1},       {1, 8192},    {8192, 1},
                                         {8192, 8192}, {1920, 1080}, {600, 1080}};
  const std::pair<int, int> counts[] = {{0, 0}, {1, 0}, {0, 1}, {2, 3}, {0, 20}, {20, 0}, {10, 10}};
  for (auto [sw, sh] : screens) {
    for (const GameInfo& game : allGames()) {
      for (auto [safe, hazard] : counts) {
        SCOPED_TRACE(std::to_string(sw) + "x" + std::to_string(sh) + " " + game.className() + " " +
                     std::to_string(safe) + "+" + std::to_string(hazard));
        setUpEngine(sw, sh, uint64_t(sw * 31 + sh + safe * 7 + hazard));
        tooShortToPlay = win().height <= 1;
        engine::setSharedFieldsProvider(&writeSharedFields);
        setHomeScreen(&GameScene::createScene);
        invariants = monkey::Invariants(monkey::Limits{});
        dataSingleton& shared = *dataSingleton::getInstance();
        shared.winSize = win();
        shared.safeCount = safe;
        shared.hazardCount = hazard;
        run(game.createScene());
        wait(3.5);  // the Ready and Start banners
        ASSERT_EQ(checkRules(), "");

        const GameInfo& rules = game;
        // Held: a touch on an item that lies under the back button leaves the screen.
        const engine::Ref<engine::Layer> held(scene()->screenLayer());
        engine::Layer& layer = *held;
        auto stillShown = [&] { return scene()->screenLayer() == held.get(); };
        const int n = safe + hazard;
        int placed = 0;
        for (int i = 0; i < n; ++i)
          placed += layer.getChildByTag(rules.flow.firstItemTag + i) ? 1 : 0;
        // First a touch on every item's place, from the top, wherever it lies (outside the
        // window too) but on a button; then the topmost item still hidden that a touch can
        // reveal now, at a point of its own or, where it has none, through revealed items (the
        // touch rule's independent reading).
        for (int i = n - 1; i >= 0 && stillShown(); --i) {
          const engine::Node* item = layer.getChildByTag(rules.flow.firstItemTag + i);
          const touch_oracle::Field board = touch_oracle::read(layer, rules, 0, {});
          if (!item || board.onButton(item->position())) continue;
          tap(item->position().x, item->position().y);
          wait(2.5);
          ASSERT_EQ(checkRules(), "");
        }
        for (int touches = 0; touches <= n && stillShown(); ++touches) {
          fields.clear();
          layer.writeFields(fields);
          const std::vector<int> revealed = *fields.list(rules.revealedField);
          const touch_oracle::Field board = touch_oracle::read(
              layer, rules, fields.integer("safeCount", 0) + fields.integer("hazardCount", 0),
              revealed);
          std::optional<engine::Vec2> at;
          for (size_t i = board.items.size(); i-- > 0 && !at;) at = board.pointFor(i);
          if (!at) break;
          tap(at->x, at->y);
          wait(2.5);  // a dart's throw takes 0.7 s; a drawn bone leaves within 2 s
          ASSERT_EQ(checkRules(), "");
        }
        // To the end: game over once the last hazard is found; with no hazard, every item
        // revealed.
        const bool over = stillShown() && layer.getChildByTag(rules.flow.tags.curtain) != nullptr;
        const bool allSafeRevealed =
            stillShown() && hazard == 0 && revealedCount(layer, rules.revealedField) == placed;
        if (!tooShortToPlay && n > 0) {
          EXPECT_TRUE(over || allSafeRevealed);
        }
        wait(4);  // the game-over panel and every pending sequence run out
        ASSERT_EQ(checkRules(), "");
      }
    }
  }
}

}  // namespace
