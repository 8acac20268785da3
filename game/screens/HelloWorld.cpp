/*
 * Builds the opening screen and hands over to GameScene when its button is pressed. Start-up runs
 * in a fixed order: the window size is read and shared first, then the pictures and the button are
 * placed from it. GameScene and GameLayer later take their own sizes from the same shared record,
 * so this screen has to run before them.
 */
#include "game/screens/HelloWorld.h"

#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ImageButton.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/screens/GameScene.h"
#include "game/shared/dataSingleton.h"

using engine::Vec2;

engine::Ref<engine::Scene> HelloWorld::createScene() {
  return engine::Scene::createWith(create());
}

engine::Ref<HelloWorld> HelloWorld::create() {
  return engine::createAndInit<HelloWorld>();
}

HelloWorld::~HelloWorld() = default;

// initData must come first: initBG uses winWidth and winHeight, and initMenu reads the shared
// winSize, which would all still be unset.
bool HelloWorld::init() {
  if (!engine::Layer::init()) return false;
  initData();
  initBG();
  initMenu();
  setKeyEventsEnabled(true);
  return true;
}

void HelloWorld::writeFields(engine::FieldWriter& w) const {
  w.field("winWidth", winWidth);
  w.field("winHeight", winHeight);
}

void HelloWorld::initData() {
  // Played once to its end: the title screen goes quiet afterwards.
  engine::AudioEngine::instance().playBackgroundMusic("music/backmusic.mp3", false);
  dataSingleton* shared = dataSingleton::getInstance();
  shared->winSize = engine::SceneManager::instance().winSize();
  // The fraction is dropped here, while the shared record keeps the unrounded size.
  winWidth = int(shared->winSize.width);
  winHeight = int(shared->winSize.height);
}

void HelloWorld::initBG() {
  const int W = winWidth, H = winHeight;

  auto background = engine::Sprite::create("main/main.png");
  background->setAnchorPoint({0, 0});
  background->setPosition(0, 0);
  background->setScale(0.85f);
  addChild(background);

  const Vec2 aboveTop(float(W / 2), float(H + 100));
  auto firstWord = engine::Sprite::create("main/title.png");
  firstWord->setAnchorPoint({0.5f, 0.5f});
  firstWord->setPosition(aboveTop);
  firstWord->setScale(0.85f);
  addChild(firstWord);
  soundPlay();
  // Integer division comes first: with H = 1000 the word lands at (333 + 15) * 2 = 696.
  firstWord->runAction(engine::BounceOut::create(
      engine::MoveTo::create(1, Vec2(float(W / 2), float((H / 3 + 15) * 2)))));

  auto secondWord = engine::Sprite::create("main/game.png");
  secondWord->setAnchorPoint({0.5f, 0.5f});
  secondWord->setPosition(aboveTop);
  secondWord->setScale(0.85f);
  addChild(secondWord);
  // The delay matches the first word's one-second fall, so the second sound and fall begin as that
  // one ends. With H = 1000 this word rests at (333 - 40) * 2 = 586, below the first.
  secondWord->runAction(engine::Sequence::create({
      engine::Delay::create(1),
      engine::Call::create([this] { soundPlay(); }),
      engine::BounceOut::create(
          engine::MoveTo::create(1, Vec2(float(W / 2), float((H / 3 - 40) * 2)))),
  }));
}

void HelloWorld::initMenu() {
  auto start = engine::ImageButton::create("main/start_1.png", "main/start_2.png",
                                           [this](engine::Node* sender) { menuCallBack(sender); });
  auto menu = engine::Menu::create({start});
  // Unlike the title words, the button's place is worked out in floating point from the
  // unrounded window size: on a 1000-high window it stands at 333.33, not 333.
  const engine::Size win = dataSingleton::getInstance()->winSize;
  menu->setPosition(float(double(win.width) / 2.0), float(double(win.height) / 3.0));
  addChild(menu);
}

// Creating the GameScene runs its init, which removes every registered listener, this screen's
// button and key handler included, before the scene is replaced.
void HelloWorld::menuCallBack(engine::Node*) {
  engine::AudioEngine::instance().playEffect("music/click.wav", false, 1.0f, 0.0f, 1.0f);
  engine::SceneManager::instance().replaceScene(GameScene::createScene(), 1.0f);
  engine::AudioEngine::instance().stopBackgroundMusic();
}

void HelloWorld::soundPlay() {
  engine::AudioEngine::instance().playEffect("music/text.mp3", false, 1.0f, 0.0f, 1.0f);
}

void HelloWorld::onKeyReleased(engine::KeyCode key, engine::Event*) {
  if (key == engine::KeyCode::Back) engine::SceneManager::instance().end();
}
