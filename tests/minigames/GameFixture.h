#pragma once

#include <string>
#include <vector>

#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/minigames/Games.h"
#include "game/minigames/PlayFlow.h"
#include "game/screens/GameScene.h"
#include "game/shared/dataSingleton.h"
#include "tests/support/EngineFixture.h"
#include "tools/monkey/Fields.h"

namespace minigames_test {

// Play begins when the Start banner has left: 0.5 s wait, then two banners of 1.4 s each.
inline constexpr double kPlayBegins = 3.3;

// The engine as a device runs it, with the shared record as the title screen and the count
// panel leave it, and home and back leading to the game choice screen as the app sets up.
class GameFixture : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    setHomeScreen(&GameScene::createScene);
  }

  // Sets the shared counts and window size as the count panel and title screen leave them.
  void setCounts(int safe, int hazards) {
    dataSingleton& shared = *dataSingleton::getInstance();
    shared.safeCount = safe;
    shared.hazardCount = hazards;
    shared.winSize = win();
  }

  // Builds a game screen and runs it, as the count panel's OK does.
  template <class Game>
  Game* start(int safe, int hazards) {
    setCounts(safe, hazards);
    auto s = Game::createScene();
    run(s);
    return static_cast<Game*>(s->screenLayer());
  }
  engine::Layer* start(const GameInfo& game, int safe, int hazards) {
    setCounts(safe, hazards);
    run(game.createScene());
    return scene()->screenLayer();
  }

  template <class Game>
  void untilPlay(Game* game) {
    wait(kPlayBegins);
    ASSERT_EQ(int(game->playState), 1) << "play should begin 3.3 s after the screen starts";
  }

  void tapAt(engine::Vec2 p) { tap(p.x, p.y); }

  // A game screen's dump fields, by name.
  const monkey::FieldCapture& fieldsOf(const engine::Layer& layer) {
    fields.clear();
    layer.writeFields(fields);
    return fields;
  }
  int field(const engine::Layer& layer, const char* name) {
    return fieldsOf(layer).integer(name, -1);
  }
  std::vector<int> list(const engine::Layer& layer, const char* name) {
    const std::vector<int>* v = fieldsOf(layer).list(name);
    return v ? *v : std::vector<int>{};
  }

  static engine::Sprite* sprite(const engine::Node* parent, int tag) {
    return static_cast<engine::Sprite*>(parent->getChildByTag(tag));
  }
  static std::string picture(const engine::Node* node) {
    return static_cast<const engine::Sprite*>(node)->texture()->name();
  }
  // The i-th place of a layout where no two hit areas (100 x 200 around each centre, or a
  // bone's box) overlap, clear of the back button in either corner of a 540 x 960 window.
  static engine::Vec2 apart(int i) {
    return {float(60 + 105 * (i % 5)), float(120 + 205 * (i / 5))};
  }
  size_t soundsStartingWith(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& e : events.ofType("sound")) n += e.a.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  monkey::FieldCapture fields;
};

}  // namespace minigames_test
