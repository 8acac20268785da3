#include "minigames/EggScene.h"

#include <algorithm>
#include <cstdlib>

#include "ads/AdmobHelper.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "shared/dataSingleton.h"

using engine::Ref;
using engine::Vec2;

namespace {

constexpr PlayFlowConfig kEggFlow{{0, 30, 31, 34, 32, 33}, BackCorner::TopRight};

constexpr int kFirstEggTag = 1;

// Egg centres lie on a 15-pixel grid from (50, 60); two centres this close on both axes at
// once would overlap too much to tell the eggs apart.
constexpr int kGridStep = 15;
constexpr int kGridLeft = 50;
constexpr int kGridBottom = 60;
constexpr int kMinGapX = 69;
constexpr int kMinGapY = 59;
// Redraws of a colliding candidate before the free cells are searched instead: far above
// what a window with room needs (a handful with 20 eggs on a 540 x 960 window), small
// enough that a full grid costs nothing noticeable.
constexpr int kMaxRedraws = 100;

// The pictures, bird scale and sound of one egg colour. In both colours below, bird is also the
// first of birdFrames, so the sprite starts on the picture its flapping begins with.
struct EggColour {
  const char* closed;
  const char* opened;
  const char* bird;
  const char* birdFrames[2];
  float birdScale;
  const char* birdSound;
};
constexpr EggColour kPink{"egg/egg_1.png",
                          "egg/egg_2.png",
                          "egg/bird_1.png",
                          {"egg/bird_1.png", "egg/bird_2.png"},
                          0.9f,
                          "music/bird_1.mp3"};
constexpr EggColour kYellow{"egg/egg_3.png",
                            "egg/egg_4.png",
                            "egg/bird_3.png",
                            {"egg/bird_3.png", "egg/bird_4.png"},
                            0.6f,
                            "music/bird_2.mp3"};

}  // namespace

Ref<engine::Scene> EggScene::createScene() {
  return engine::Scene::createWith(create());
}

Ref<EggScene> EggScene::create() {
  return engine::createAndInit<EggScene>();
}

EggScene::EggScene() : PlayScene<bool>(kEggFlow) {}

bool EggScene::init() {
  if (!engine::Layer::init()) return false;
  AdmobHelper::hideAd();
  initData();
  initBG();
  initMenu();
  initEgg();
  initReady();
  initStart();
  actionReady();
  registerTouchHandler();
  return true;
}

void EggScene::initData() {
  engine::SceneManager::instance().eventDispatcher().removeAllListeners();
  const dataSingleton& shared = *dataSingleton::getInstance();
  winWidth = int(shared.winSize.width);
  winHeight = int(shared.winSize.height);
  safeCount = shared.safeCount;
  hazardCount = shared.hazardCount;
  openedEggs.clear();
  playState = false;
  hazardsFound = 0;
}

void EggScene::initBG() {
  auto background = engine::Sprite::create("egg/background.png");
  background->setAnchorPoint({0.5f, 0.5f});
  background->setPosition(float(winWidth / 2), float(winHeight / 2));
  background->setScale(0.85f);
  addChild(background);
}

bool EggScene::collides(int x, int y) const {
  for (size_t j = 0; j < placedX.size(); ++j)
    if (std::abs(x - placedX[j]) <= kMinGapX && std::abs(y - placedY[j]) <= kMinGapY) return true;
  return false;
}

bool EggScene::chooseSpot(int cols, int rows, int& x, int& y) const {
  for (int draws = 0; draws <= kMaxRedraws; ++draws) {
    x = (engine::randomInt() % cols) * kGridStep + kGridLeft;
    y = (engine::randomInt() % rows) * kGridStep + kGridBottom;
    if (!collides(x, y)) return true;
  }
  // So many misses say the grid is (nearly) full: take a free cell if one is left.
  int col = 0, row = 0;
  const bool found = pickFreeCell(
      cols, rows,
      [this](int c, int r) {
        return !collides(c * kGridStep + kGridLeft, r * kGridStep + kGridBottom);
      },
      col, row);
  x = col * kGridStep + kGridLeft;
  y = row * kGridStep + kGridBottom;
  return found;
}

void EggScene::initEgg() {
  const int colsX = (winWidth - 100) / 15;
  const int rowsY = (winHeight - 150) / 15;
  // A window too narrow or too short for the grid keeps its first column or row (x = 50,
  // y = 60), so nothing is taken modulo zero; what does not fit there is not placed.
  const int cols = std::max(colsX, 1);
  const int rows = std::max(rowsY, 1);
  // The generator is not reseeded with the time here: placements and the draw order made
  // within one second would come from the same restarted stream.
  const int n = safeCount + hazardCount;
  for (int i = 0; i < n; ++i) {
    int x = 0, y = 0;
    if (!chooseSpot(cols, rows, x, y)) break;
    placedX.push_back(x);
    placedY.push_back(y);

    const int c = engine::randomInt() % 2;
    engine::logDebug("egg %d", c);
    const EggColour& colour = c == 0 ? kPink : kYellow;
    auto egg = engine::Sprite::create(colour.closed);
    egg->setScale(0.57f);
    egg->setAnchorPoint({0.5f, 0.5f});
    egg->setPosition(float(x), float(y));
    egg->setTag(i + kFirstEggTag);
    addChild(egg);
    if (c == 0) {
      pinkEggs.push_back(i);
      engine::logDebug("pinkegg");
    } else {
      yellowEggs.push_back(i);
      engine::logDebug("yellowegg");
    }
  }
  fitCountsTo(int(placedX.size()));
  setRandom();
}

bool EggScene::onTouchBegan(engine::Touch* touch, engine::Event*) {
  if (!playState) return true;
  const int hit = itemToReveal(
      touch->getLocation(), int(placedX.size()),
      [this](int i) { return touchRect(getChildByTag(i + kFirstEggTag)->position()); }, openedEggs);
  if (hit >= 0) openEgg(hit);
  return true;
}

void EggScene::openEgg(int index) {
  openedEggs.push_back(index);
  auto* egg = static_cast<engine::Sprite*>(getChildByTag(index + kFirstEggTag));
  const Vec2 at = egg->position();
  const bool pink = contains(pinkEggs, index);
  const EggColour& colour = pink ? kPink : kYellow;
  auto& textures = engine::SceneManager::instance().textureCache();

  if (isSafe(index)) {
    egg->setTexture(textures.addImage(colour.opened));
    if (pink) engine::logDebug("pink");
    auto bird = engine::Sprite::create(colour.bird);
    bird->setAnchorPoint({0.5f, 0.5f});
    bird->setPosition(at.x - 60, at.y + 60);
    bird->setScale(colour.birdScale);
    addChild(bird);
    auto flap = engine::Animation::create({colour.birdFrames[0], colour.birdFrames[1]}, 0.3f);
    bird->runAction(engine::RepeatForever::create(engine::FrameAnimation::create(flap)));
    playSoundEffect(colour.birdSound);
    const int tx = engine::randomInt() % (2 * winWidth) - winWidth;
    const int ty = winHeight + 100;
    bird->runAction(
        engine::EaseIn::create(engine::MoveTo::create(1.5f, Vec2(float(tx), float(ty))), 2.0f));
    return;
  }

  ++hazardsFound;
  egg->setTexture(textures.addImage(colour.opened));
  playSoundEffect("music/eggbreak.wav");
  auto broken = engine::Sprite::create("egg/eggfail.png");
  broken->setAnchorPoint({0.5f, 0.5f});
  broken->setPosition(at.x - 60, at.y + 60);
  broken->setScale(0.7f);
  addChild(broken);
  vibrateAndShake();
  gameOverIfLastHazard();
}

Ref<engine::Scene> EggScene::newGameScene() const {
  return createScene();
}

void EggScene::writeFields(engine::FieldWriter& w) const {
  w.field("winWidth", winWidth);
  w.field("winHeight", winHeight);
  w.field("safeCount", safeCount);
  w.field("hazardCount", hazardCount);
  w.field("drawOrder", drawOrder);
  w.field("hazardsFound", hazardsFound);
  w.field("playState", playState);
  w.field("placedX", placedX);
  w.field("placedY", placedY);
  w.field("openedEggs", openedEggs);
  w.field("pinkEggs", pinkEggs);
  w.field("yellowEggs", yellowEggs);
}
