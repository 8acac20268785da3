#include "game/screens/GameLayer.h"

#include <cstdio>

#include "engine/AudioEngine.h"
#include "engine/ImageButton.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/minigames/Games.h"
#include "game/screens/GameScene.h"
#include "game/shared/dataSingleton.h"

namespace {

constexpr float kScale = 0.7f;

void playClick() {
  engine::AudioEngine::instance().playEffect("music/click.wav", false, 1.0f, 0.0f, 1.0f);
}

// A count button is always built with its pressed picture as the disabled one, so that
// enabling or disabling it in place shows exactly what a freshly built button in that state
// would: the normal picture (pressed while held) when enabled, the pressed picture when not.
engine::Ref<engine::ImageButton> countButton(const char* normal, const char* pressed, int tag,
                                             int x, int y, GameLayer* panel) {
  auto b = engine::ImageButton::create(
      normal, pressed, pressed, [panel](engine::Node* sender) { panel->menuCallBack(sender); });
  b->setTag(tag);
  b->setScale(kScale);
  b->setAnchorPoint({0.5f, 0.5f});
  b->setPosition(float(x), float(y));
  return b;
}

void setButtonEnabled(engine::Menu& row, int tag, bool on) {
  static_cast<engine::ImageButton*>(row.getChildByTag(tag))->setEnabled(on);
}

}  // namespace

engine::Ref<GameLayer> GameLayer::create() {
  return engine::createAndInit<GameLayer>();
}

GameLayer::~GameLayer() = default;

bool GameLayer::init() {
  if (!engine::Layer::init()) return false;
  initBG();
  initData();
  initMenu();
  initNumber();
  return true;
}

void GameLayer::writeFields(engine::FieldWriter& w) const {
  w.field("centerX", centerX);
  w.field("centerY", centerY);
}

void GameLayer::initBG() {
  const dataSingleton& shared = *dataSingleton::getInstance();
  // Halved in floating point before truncating, unlike the screens' integer halves.
  centerX = int(double(shared.winSize.width) / 2.0);
  centerY = int(double(shared.winSize.height) / 2.0);
  if (const GameInfo* game = gameOfType(shared.gameType)) {
    auto background = engine::Sprite::create(game->panelBackground);
    background->setAnchorPoint({0.5f, 0.5f});
    background->setPosition(float(centerX), float(centerY));
    background->setScale(kScale);
    addChild(background);
  }
}

void GameLayer::initData() {
  dataSingleton& shared = *dataSingleton::getInstance();
  shared.safeCount = 0;
  shared.hazardCount = 0;
}

engine::Menu* GameLayer::addCountRow(int plusTag, int minusTag, int y) {
  const int X = centerX;
  auto menu = engine::Menu::create({
      countButton("number/plus.png", "number/plus_2.png", plusTag, X + 20, y, this),
      countButton("number/minus.png", "number/minus_2.png", minusTag, X - 130, y, this),
  });
  menu->setAnchorPoint({0, 0});
  menu->setPosition(0, 0);
  addChild(menu);
  return menu.get();
}

void GameLayer::initMenu() {
  // The rows are built once and then only updated: building fresh menus on every press
  // would pile up menus (and their listeners) beneath the newest, and a touch on a disabled
  // button would fall through to an older, still enabled one at the same place.
  if (!safeRow_) {
    const int X = centerX, Y = centerY;
    safeRow_ = addCountRow(kSafePlusTag, kSafeMinusTag, Y + 95);
    hazardRow_ = addCountRow(kHazardPlusTag, kHazardMinusTag, Y - 65);

    auto callback = [this](engine::Node* sender) { menuCallBack(sender); };
    auto ok = engine::ImageButton::create("number/ok_4.png", "number/ok_3.png", callback);
    ok->setTag(kOkTag);
    ok->setScale(kScale);
    ok->setAnchorPoint({0.5f, 0.5f});
    ok->setPosition(float(X - 60), float(Y - 140));
    auto cancel =
        engine::ImageButton::create("number/cancel_2.png", "number/cancel_1.png", callback);
    cancel->setTag(kCancelTag);
    cancel->setScale(kScale);
    cancel->setAnchorPoint({0.5f, 0.5f});
    cancel->setPosition(float(X + 60), float(Y - 140));
    auto menu = engine::Menu::create({ok, cancel});
    menu->setAnchorPoint({0, 0});
    menu->setPosition(0, 0);
    addChild(menu);
  }

  const dataSingleton& shared = *dataSingleton::getInstance();
  const bool roomLeft = shared.safeCount + shared.hazardCount < kMaxItems;
  setButtonEnabled(*safeRow_, kSafePlusTag, roomLeft);
  setButtonEnabled(*safeRow_, kSafeMinusTag, shared.safeCount > 0);
  setButtonEnabled(*hazardRow_, kHazardPlusTag, roomLeft);
  setButtonEnabled(*hazardRow_, kHazardMinusTag, shared.hazardCount > 0);
}

void GameLayer::initNumber() {
  const int X = centerX, Y = centerY;
  const struct {
    int tag;
    int y;
  } pictures[] = {{kSafeNumberTag, Y + 95}, {kHazardNumberTag, Y - 65}};
  for (const auto& p : pictures) {
    auto number = engine::Sprite::create("number/number_0.png");
    number->setTag(p.tag);
    number->setScale(kScale);
    number->setAnchorPoint({0.5f, 0.5f});
    number->setPosition(float(X - 55), float(p.y));
    addChild(number);
  }
}

void GameLayer::menuCallBack(engine::Node* sender) {
  engine::SceneManager& sm = engine::SceneManager::instance();
  switch (sender->tag()) {
    case kOkTag: {
      // Any pair of counts starts the game, 0 and 0 included.
      playClick();
      const GameInfo* game = gameOfType(dataSingleton::getInstance()->gameType);
      sm.replaceScene(game ? game->createScene() : engine::Ref<engine::Scene>(), 1.0f);
      break;
    }
    case kSafePlusTag:
      playClick();
      changePlusNumber();
      break;
    case kSafeMinusTag:
      playClick();
      changeMinusNumber();
      break;
    case kHazardPlusTag:
      playClick();
      changePlusNumber_2();
      break;
    case kHazardMinusTag:
      playClick();
      changeMinusNumber_2();
      break;
    case kCancelTag:
      playClick();
      sm.replaceScene(GameScene::createScene());
      break;
    default:
      break;
  }
}

// A button at its limit is already disabled, so no touch reaches these at a limit; the check
// stays as the last guard, so that no caller can take the counts out of 0..20 and a sum of 20.
void GameLayer::changePlusNumber() {
  dataSingleton& shared = *dataSingleton::getInstance();
  if (shared.safeCount + shared.hazardCount >= kMaxItems) {
    initMenu();
    return;
  }
  shared.safeCount += 1;
  initMenu();
  showCount(kSafeNumberTag, shared.safeCount);
}

void GameLayer::changeMinusNumber() {
  dataSingleton& shared = *dataSingleton::getInstance();
  if (shared.safeCount <= 0) {
    shared.safeCount = 0;
    initMenu();
    return;
  }
  shared.safeCount -= 1;
  initMenu();
  showCount(kSafeNumberTag, shared.safeCount);
}

void GameLayer::changePlusNumber_2() {
  dataSingleton& shared = *dataSingleton::getInstance();
  if (shared.safeCount + shared.hazardCount >= kMaxItems) {
    initMenu();
    return;
  }
  shared.hazardCount += 1;
  initMenu();
  showCount(kHazardNumberTag, shared.hazardCount);
}

void GameLayer::changeMinusNumber_2() {
  dataSingleton& shared = *dataSingleton::getInstance();
  if (shared.hazardCount <= 0) {
    shared.hazardCount = 0;
    initMenu();
    return;
  }
  shared.hazardCount -= 1;
  initMenu();
  showCount(kHazardNumberTag, shared.hazardCount);
}

void GameLayer::showCount(int pictureTag, int count) {
  char path[32];
  std::snprintf(path, sizeof path, "number/number_%d.png", count);
  auto* picture = static_cast<engine::Sprite*>(getChildByTag(pictureTag));
  picture->setTexture(engine::SceneManager::instance().textureCache().addImage(path));
}
