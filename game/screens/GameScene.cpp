#include "game/screens/GameScene.h"

#include <iterator>
#include <vector>

#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ImageButton.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/minigames/Games.h"
#include "game/screens/GameLayer.h"
#include "game/shared/dataSingleton.h"

engine::Ref<engine::Scene> GameScene::createScene() {
  return engine::Scene::createWith(create());
}

engine::Ref<GameScene> GameScene::create() {
  return engine::createAndInit<GameScene>();
}

GameScene::~GameScene() = default;

bool GameScene::init() {
  if (!engine::Layer::init()) return false;
  // The screen being left still has its buttons, key handler and (in a mini-game) a
  // fixed-priority touch listener registered; none of them may act on this screen.
  engine::SceneManager::instance().eventDispatcher().removeAllListeners();
  initData();
  initBG();
  initGameMenu();
  setKeyEventsEnabled(true);
  return true;
}

void GameScene::writeFields(engine::FieldWriter& w) const {
  w.field("winWidth", winWidth);
  w.field("winHeight", winHeight);
}

void GameScene::initData() {
  const engine::Size win = dataSingleton::getInstance()->winSize;
  winWidth = int(win.width);
  winHeight = int(win.height);
}

void GameScene::initBG() {
  auto background = engine::Sprite::create("game/background.png");
  background->setAnchorPoint({0.5f, 0.5f});
  background->setPosition(float(winWidth / 2), float(winHeight / 2));
  background->setScale(0.87f);
  addChild(background);
}

void GameScene::initGameMenu() {
  const int W = winWidth, H = winHeight;
  const int upperY = ((H - 150) / 4) * 3 - 10;
  const int lowerY = (H - 150) / 4 + 60;
  const int leftX = W / 4 + 20;
  const int rightX = (W / 4) * 3 - 20;
  const engine::Vec2 places[] = {
      {float(leftX), float(upperY)},
      {float(rightX), float(upperY)},
      {float(leftX), float(lowerY)},
      {float(rightX), float(lowerY)},
  };

  // One button a game, in the table's order; a button's tag is its game number minus one.
  std::vector<engine::Ref<engine::ImageButton>> buttons;
  for (size_t i = 0; i < std::size(places) && i < allGames().size(); ++i) {
    const GameInfo& g = allGames()[i];
    // The disabled picture is the normal one: once the menu is locked the cards look as
    // they did.
    auto b = engine::ImageButton::create(g.card, g.cardPressed, g.card,
                                         [this](engine::Node* sender) { menuCallBack(sender); });
    b->setTag(g.gameType - 1);
    b->setScale(0.8f);
    b->setAnchorPoint({0.5f, 0.5f});
    b->setPosition(places[i]);
    buttons.push_back(b);
  }
  auto menu = engine::Menu::create(buttons);
  menu->setAnchorPoint({0, 0});
  menu->setPosition(0, 0);
  menu->setTag(kGameMenuTag);
  addChild(menu);
}

void GameScene::menuCallBack(engine::Node* sender) {
  dataSingleton::getInstance()->gameType = sender->tag() + 1;
  engine::AudioEngine::instance().playEffect("music/click.wav", false, 1.0f, 0.0f, 1.0f);
  stopScreen();
  initLayer();
  activeMenu();
}

void GameScene::stopScreen() {
  auto overlay = engine::Sprite::create("common/stop.png");
  overlay->setAnchorPoint({0.5f, 0.5f});
  overlay->setPosition(float(winWidth / 2), float(winHeight / 2));
  overlay->setOpacity(150);
  addChild(overlay);
}

void GameScene::initLayer() {
  engine::Ref<GameLayer> panel = GameLayer::create();
  panel->setScale(0.3f);
  addChild(panel);
  // Grows from 0.3 by 3.5 times, to 1.05, about the window's centre.
  panel->runAction(engine::ElasticOut::create(engine::ScaleBy::create(1, 3.5f), 0.3f));
}

void GameScene::activeMenu() {
  static_cast<engine::Menu*>(getChildByTag(kGameMenuTag))->setEnabled(false);
}

void GameScene::onKeyReleased(engine::KeyCode key, engine::Event*) {
  // The panel has no key handler of its own, so this one also serves while it is shown.
  if (key == engine::KeyCode::Back) engine::SceneManager::instance().end();
}
