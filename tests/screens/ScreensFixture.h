#pragma once

#include <string>

#include "engine/ImageButton.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/screens/GameLayer.h"
#include "game/screens/GameScene.h"
#include "game/screens/HelloWorld.h"
#include "game/shared/dataSingleton.h"
#include "tests/support/EngineFixture.h"

namespace screens_test {

// The engine fixture with the handful of look-ups the front screens' tests share.
class ScreensFixture : public testing_support::EngineFixture {
 protected:
  engine::Layer* screen() const { return scene() ? scene()->screenLayer() : nullptr; }
  std::string screenName() const { return screen() ? screen()->className() : ""; }

  // Where a node's anchor point is on the window.
  static engine::Vec2 worldOf(const engine::Node& n) {
    return n.parent() ? n.parent()->nodeToWorldTransform().apply(n.position()) : n.position();
  }
  void tapNode(const engine::Node& n) {
    const engine::Vec2 p = worldOf(n);
    tap(p.x, p.y);
  }

  static std::string pictureOf(const engine::Node* n) {
    if (auto* b = dynamic_cast<const engine::ImageButton*>(n)) return b->currentImage()->name();
    if (auto* s = dynamic_cast<const engine::Sprite*>(n)) return s->texture()->name();
    return "";
  }

  // A fresh engine on another device, with nothing recorded yet.
  void useDevice(int screenWidth, int screenHeight) {
    setUpEngine(screenWidth, screenHeight);
    events.clear();
  }

  // The title screen as the launch leaves it, on the fixture's device.
  void runTitle() { run(HelloWorld::createScene()); }

  // A game choice screen laid out for the fixture's device, as any way to it leaves it.
  void runChoice() {
    dataSingleton::getInstance()->winSize = win();
    run(GameScene::createScene());
  }

  engine::Menu* gameMenu() const {
    return static_cast<engine::Menu*>(screen()->getChildByTag(GameScene::kGameMenuTag));
  }
  engine::ImageButton* gameButton(int tag) const {
    return static_cast<engine::ImageButton*>(gameMenu()->getChildByTag(tag));
  }

  // The count panel on the running choice screen, or null before a choice.
  GameLayer* panel() const {
    for (const auto& c : screen()->children())
      if (auto* p = dynamic_cast<GameLayer*>(c.get())) return p;
    return nullptr;
  }
  // A panel button by tag, in whichever of the panel's menus it stands.
  engine::ImageButton* panelButton(int tag) const {
    for (const auto& c : panel()->children())
      if (c->kind() == engine::NodeKind::Menu)
        if (engine::Node* b = c->getChildByTag(tag)) return static_cast<engine::ImageButton*>(b);
    return nullptr;
  }
  // Chooses a game by touching its button and lets the zoom settle.
  void choose(int gameTag) {
    tapNode(*gameButton(gameTag));
    wait(1.0);
  }
  void press(int panelTag) { tapNode(*panelButton(panelTag)); }

  static dataSingleton& shared() { return *dataSingleton::getInstance(); }
};

// Nodes in a subtree, the root included.
inline size_t countNodes(const engine::Node& n) {
  size_t count = 1;
  for (const auto& c : n.children()) count += countNodes(*c);
  return count;
}

}  // namespace screens_test
