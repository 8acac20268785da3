#include "minigames/RadishScene.h"

#include <algorithm>
#include <cstdlib>

#include "ads/AdmobHelper.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "shared/dataSingleton.h"

using engine::Ref;
using engine::Vec2;

namespace {

constexpr PlayFlowConfig kRadishFlow{{1, 30, 31, 34, 37, 38}, BackCorner::TopRight};

constexpr int kRearSkyTag = 39;
constexpr int kFrontSkyTag = 32;
constexpr int kFirstRadishTag = 2;

// Radish centres lie on a 15-pixel grid from (50, 70); two centres closer than this on both
// axes at once would overlap.
constexpr int kGridStep = 15;
constexpr int kGridLeft = 50;
constexpr int kGridBottom = 70;
constexpr int kMinGapX = 49;
constexpr int kMinGapY = 79;
// Redraws of x for a kept y before the free cells are searched instead. Far above what a
// field that still has room needs (a few on a full field of 20), small enough that a row
// with no room costs nothing noticeable.
constexpr int kMaxRedraws = 100;

// One sky layer: the whole picture and, beside it, its left part again, so that the scroll
// never shows the end of the picture.
Ref<engine::Layer> makeSky(const char* picture, int winHeight, int wholeTag, int partTag) {
  auto sky = engine::Layer::create();
  auto whole = engine::Sprite::create(picture);
  whole->setAnchorPoint({0, 1});
  whole->setScale(0.73f);
  whole->setPosition(0, float(winHeight));
  if (wholeTag != engine::Node::kNoTag) whole->setTag(wholeTag);
  sky->addChild(whole);
  auto part = engine::Sprite::create(picture, engine::Rect(0, 0, 740, 330));
  part->setAnchorPoint({0, 1});
  part->setScale(0.73f);
  part->setPosition(1325, float(winHeight));
  if (partTag != engine::Node::kNoTag) part->setTag(partTag);
  sky->addChild(part);
  return sky;
}

}  // namespace

Ref<engine::Scene> RadishScene::createScene() {
  return engine::Scene::createWith(create());
}

Ref<RadishScene> RadishScene::create() {
  return engine::createAndInit<RadishScene>();
}

RadishScene::RadishScene() : PlayScene<int>(kRadishFlow) {}

bool RadishScene::init() {
  if (!engine::Layer::init()) return false;
  AdmobHelper::hideAd();
  initData();
  initBG();
  initMenu();
  initRadish();
  initReady();
  initStart();
  actionReady();
  registerTouchHandler();
  return true;
}

void RadishScene::initData() {
  engine::SceneManager::instance().eventDispatcher().removeAllListeners();
  placedX.clear();
  placedY.clear();
  pulledRadishes.clear();
  const dataSingleton& shared = *dataSingleton::getInstance();
  winWidth = int(shared.winSize.width);
  winHeight = int(shared.winSize.height);
  drawOrder.clear();
  playState = 0;
  hazardsFound = 0;
}

void RadishScene::initBG() {
  auto rear = makeSky("radish/sky_3.png", winHeight, engine::Node::kNoTag, engine::Node::kNoTag);
  rear->setTag(kRearSkyTag);
  addChild(rear);
  auto front = makeSky("radish/sky.png", winHeight, 35, 36);
  front->setTag(kFrontSkyTag);
  addChild(front);

  auto sun = engine::Sprite::create("radish/sun.png");
  sun->setAnchorPoint({0, 1});
  sun->setPosition(20, float(winHeight - 20));
  sun->setScale(0.6f);
  addChild(sun);

  auto ground = engine::Sprite::create("radish/background.png");
  ground->setAnchorPoint({0.5f, 0.5f});
  ground->setPosition(float(winWidth / 2), float(winHeight / 2));
  ground->setScale(0.85f);
  addChild(ground);
}

bool RadishScene::collides(int x, int y) const {
  for (size_t j = 0; j < placedX.size(); ++j)
    if (std::abs(x - placedX[j]) <= kMinGapX && std::abs(y - placedY[j]) <= kMinGapY) return true;
  return false;
}

bool RadishScene::chooseSpot(int cols, int rows, int& x, int& y) const {
  const auto cellX = [](int col) { return col * kGridStep + kGridLeft; };
  const auto cellY = [](int row) { return row * kGridStep + kGridBottom; };
  x = cellX(engine::randomInt() % cols);
  y = cellY(engine::randomInt() % rows);
  for (int redraws = 0; collides(x, y); ++redraws) {
    if (redraws == kMaxRedraws) {
      // The kept row may have no room at all: take any free cell of the grid, or give up
      // when the field is full.
      int col = 0, row = 0;
      const bool found = pickFreeCell(
          cols, rows, [&](int c, int r) { return !collides(cellX(c), cellY(r)); }, col, row);
      x = cellX(col);
      y = cellY(row);
      return found;
    }
    x = cellX(engine::randomInt() % cols);
  }
  return true;
}

void RadishScene::initRadish() {
  const dataSingleton& shared = *dataSingleton::getInstance();
  safeCount = shared.safeCount;
  hazardCount = shared.hazardCount;
  // The generator is not reseeded with the time here: placements and the draw order made
  // within one second would come from the same restarted stream.
  const int colsX = int((shared.winSize.width - 80.0f) / 15.0f);
  const int rowsY = int((shared.winSize.height - 330.0f) / 15.0f);
  // A window too narrow or too short for the grid keeps its first column or row (x = 50,
  // y = 70), so nothing is taken modulo zero; what does not fit there is not planted.
  const int cols = std::max(colsX, 1);
  const int rows = std::max(rowsY, 1);
  const int n = safeCount + hazardCount;
  for (int i = 0; i < n; ++i) {
    int x = 0, y = 0;
    if (!chooseSpot(cols, rows, x, y)) break;
    placedX.push_back(x);
    placedY.push_back(y);
    auto radish = engine::Sprite::create("radish/cut.png");
    radish->setScale(0.7f);
    radish->setAnchorPoint({0.5f, 0.5f});
    radish->setPosition(float(x), float(y));
    radish->setTag(i + kFirstRadishTag);
    addChild(radish);
  }
  fitCountsTo(int(placedX.size()));
  setRandom();
}

void RadishScene::onPlayBegins() {
  for (int tag : {kFrontSkyTag, kRearSkyTag}) {
    getChildByTag(tag)->runAction(engine::RepeatForever::create(engine::Sequence::create({
        engine::MoveBy::create(20, {-1329, 0}),
        engine::Place::create({0, 0}),
    })));
  }
}

void RadishScene::onEndGame() {
  // gameOver gets here 2.6 seconds after the last hazard, when the one-second hiding is over, so
  // stopping the actions doesn't leave the sky hidden.
  getChildByTag(kFrontSkyTag)->stopAllActions();
}

bool RadishScene::onTouchBegan(engine::Touch* touch, engine::Event*) {
  if (playState != 1) return true;
  const Vec2 at = touch->getLocation();
  // The rectangle is taken from where the radish is now, so it follows the rise.
  const int hit = itemToReveal(
      at, int(placedX.size()),
      [this](int i) { return touchRect(getChildByTag(i + kFirstRadishTag)->position()); },
      pulledRadishes);
  if (hit >= 0) pullRadish(hit);
  return true;
}

void RadishScene::pullRadish(int index) {
  pulledRadishes.push_back(index);
  auto* radish = static_cast<engine::Sprite*>(getChildByTag(index + kFirstRadishTag));
  auto rise = engine::MoveBy::create(1, {0, 40});
  auto& textures = engine::SceneManager::instance().textureCache();
  if (isSafe(index)) {
    radish->setTexture(textures.addImage("radish/whole.png"));
    radish->runAction(rise);
    playSoundEffect("music/right.wav");
    return;
  }
  ++hazardsFound;
  radish->setTexture(textures.addImage("radish/fish.png"));
  radish->runAction(rise);
  vibrateAndShake();
  getChildByTag(kFrontSkyTag)
      ->runAction(engine::Sequence::create({
          engine::Hide::create(),
          engine::Delay::create(1),
          engine::Show::create(),
      }));
  playSoundEffect("music/wrong.wav");
  gameOverIfLastHazard();
}

Ref<engine::Scene> RadishScene::newGameScene() const {
  return createScene();
}

void RadishScene::writeFields(engine::FieldWriter& w) const {
  w.field("safeCount", safeCount);
  w.field("hazardCount", hazardCount);
  w.field("drawOrder", drawOrder);
  w.field("winWidth", winWidth);
  w.field("winHeight", winHeight);
  w.field("playState", playState);
  w.field("hazardsFound", hazardsFound);
  w.field("placedX", placedX);
  w.field("placedY", placedY);
  w.field("pulledRadishes", pulledRadishes);
}
