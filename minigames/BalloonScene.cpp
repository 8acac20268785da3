#include "minigames/BalloonScene.h"

#include <algorithm>
#include <numeric>

#include "ads/AdmobHelper.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Device.h"
#include "engine/ParticleExplosion.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "minigames/Shake.h"
#include "shared/dataSingleton.h"

using engine::Node;
using engine::Ref;
using engine::Vec2;

namespace {

constexpr PlayFlowConfig kBalloonFlow{{65, 60, 61, 62, 63, 64}, BackCorner::BottomRight};

const char* const kBalloonPictures[BalloonScene::kColours] = {
    "balloon/balloon_1.png", "balloon/balloon_2.png", "balloon/balloon_3.png",
    "balloon/balloon_4.png", "balloon/balloon_5.png"};
const char* const kBurstPictures[BalloonScene::kColours] = {
    "balloon/balloon_pop_1.png", "balloon/balloon_pop_2.png", "balloon/balloon_pop_3.png",
    "balloon/balloon_pop_4.png", "balloon/balloon_pop_5.png"};

// Switches a sprite to one of two pictures, drawn at random.
void showOneOf(Node* node, const char* first, const char* second) {
  const char* picture = engine::randomInt() % 2 == 0 ? first : second;
  static_cast<engine::Sprite*>(node)->setTexture(
      engine::SceneManager::instance().textureCache().addImage(picture));
}

}  // namespace

Ref<engine::Scene> BalloonScene::createScene() {
  return engine::Scene::createWith(create());
}

Ref<BalloonScene> BalloonScene::create() {
  return engine::createAndInit<BalloonScene>();
}

BalloonScene::BalloonScene() : PlayScene<uint8_t>(kBalloonFlow) {}

bool BalloonScene::init() {
  if (!engine::Layer::init()) return false;
  AdmobHelper::hideAd();
  initData();
  setBalloon();
  // The generator is not reseeded with the time before the shuffle: with the reseed before
  // the placement it would restart the stream within the same second, and the slots and the
  // pictures would be drawn from the same numbers.
  shuffle();
  initBG();
  initBalloon();
  initMenu();
  initDart();
  initReady();
  initStart();
  actionReady();
  registerTouchHandler();
  return true;
}

void BalloonScene::initData() {
  engine::SceneManager::instance().eventDispatcher().removeAllListeners();
  const dataSingleton& shared = *dataSingleton::getInstance();
  winWidth = int(shared.winSize.width);
  winHeight = int(shared.winSize.height);
  safeCount = shared.safeCount;
  hazardCount = shared.hazardCount;
  slotX.clear();
  slotY.clear();
  slotOrder.clear();
  drawOrder.clear();
  playState = 0;
  for (auto& list : balloonsByColour) list.clear();
}

void BalloonScene::setBalloon() {
  const int colW = winWidth / 8;
  const int rowH = (winHeight - 200) / 10;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 5; ++r) {
      slotX.push_back((2 * c + 1) * colW);
      slotY.push_back((2 * r + 1) * rowH + 210);
    }
  }
}

void BalloonScene::shuffle() {
  slotOrder.resize(kSlots);
  std::iota(slotOrder.begin(), slotOrder.end(), 1);
  // Every order equally likely: swapping each pass with the last slot would leave the
  // low-numbered slots (the left columns) under safe balloons noticeably more often.
  fairShuffle(slotOrder.data(), kSlots);
}

void BalloonScene::initBG() {
  auto background = engine::Sprite::create("balloon/bg_2.png");
  background->setAnchorPoint({0.5f, 0.5f});
  background->setPosition(float(winWidth / 2), float(winHeight / 2));
  background->setScale(0.85f);
  addChild(background);
}

int BalloonScene::balloonCount() const {
  return std::clamp(safeCount + hazardCount, 0, kSlots);
}

void BalloonScene::initBalloon() {
  // Not reseeded here: a restarted stream would repeat the numbers the slot order used.
  for (int i = 0; i < balloonCount(); ++i) {
    const size_t s = size_t(slotOrder[size_t(i)] - 1);
    const int c = engine::randomInt() % kColours;
    auto balloon = engine::Sprite::create(kBalloonPictures[c]);
    balloon->setAnchorPoint({0.5f, 0.5f});
    balloon->setPosition(float(slotX[s]), float(slotY[s]));
    balloon->setScale(0.75f);
    balloon->setTag(i);
    addChild(balloon);
    balloonsByColour[size_t(c)].push_back(i);
  }
  setRandom();
}

void BalloonScene::initDart() {
  auto dart = engine::Sprite::create("balloon/dart.png");
  // Anchored at its tip, so its position is where it strikes.
  dart->setAnchorPoint({0.5f, 1.0f});
  dart->setPosition(float(winWidth / 2), 200);
  dart->setScale(0.7f);
  dart->setTag(kDartTag);
  addChild(dart);
}

void BalloonScene::removeDart() {
  removeChildByTag(kDartTag, true);
}

bool BalloonScene::onTouchBegan(engine::Touch* touch, engine::Event*) {
  if (playState == 0) return true;
  const int hit = itemToReveal(
      touch->getLocation(), balloonCount(),
      [this](int i) { return touchRect(getChildByTag(i)->position()); }, poppedBalloons);
  if (hit >= 0) throwAt(hit);
  return true;
}

void BalloonScene::throwAt(int index) {
  poppedBalloons.push_back(index);
  const bool safe = isSafe(index);
  if (!safe) ++hazardsFound;
  // Touches stop acting within this touch, not with the next update of the actions: a
  // second finger, or a second tap in the same frame, must not throw a second dart.
  setTouchFalse();

  Node* balloon = getChildByTag(index);
  Node* dart = getChildByTag(kDartTag);
  dart->setScale(0.75f);
  playSoundEffect("music/dart.wav");
  dart->runAction(engine::MoveTo::create(0.5f, balloon->position()));

  using engine::Call;
  using engine::CallWithNode;
  using engine::Delay;
  if (safe) {
    // A particle burst is made ready but never shown: neither action is a step of the
    // sequence below, which is how the game has always looked.
    auto particles = CallWithNode::create([this](Node* node) { setParticle(node); });
    auto particlesFade = engine::FadeOut::create(0.01f);
    balloon->runAction(engine::Sequence::create({
        Delay::create(0.5f),
        CallWithNode::create([this](Node* node) { balloonpop(node); }),
        CallWithNode::create([this](Node* node) { spriteChange(node); }),
        Call::create([this] { balloonSound(); }),
        Call::create([this] { removeDart(); }),
        Delay::create(0.2f),
        Call::create([this] { initDart(); }),
        Call::create([this] { setTouchTrue(); }),
    }));
    return;
  }

  std::vector<Ref<engine::FiniteTimeAction>> burst = {
      Delay::create(0.5f),
      CallWithNode::create([this](Node* node) { balloonpop(node); }),
      Call::create([this] { balloonPopSound(); }),
      CallWithNode::create([this](Node* node) { spriteChangeFail(node); }),
      Call::create([this] { removeDart(); }),
      Call::create([this] { initVibrate(); }),
      Call::create([this] { runShake(); }),
  };
  const bool last = hazardsFound == hazardCount;
  // The last hazard puts no new dart in place: the game is over and touches stay off.
  if (!last) {
    burst.push_back(Delay::create(0.2f));
    burst.push_back(Call::create([this] { initDart(); }));
    burst.push_back(Call::create([this] { setTouchTrue(); }));
  }
  balloon->runAction(engine::Sequence::create(std::move(burst)));
  if (last) gameOver();
}

void BalloonScene::setTouchFalse() {
  playState = 0;
}

void BalloonScene::setTouchTrue() {
  playState = 1;
}

void BalloonScene::balloonpop(Node* node) {
  const int t = node->tag();
  for (size_t c = 0; c < balloonsByColour.size(); ++c) {
    for (int entry : balloonsByColour[c]) {
      if (entry != t) continue;
      auto burst = engine::Sprite::create(kBurstPictures[c]);
      burst->setAnchorPoint({0.5f, 0.5f});
      burst->setPosition(node->position());
      burst->setScale(1.0f);
      addChild(burst);
      burst->runAction(
          engine::Sequence::create({engine::Delay::create(0.3f), engine::Hide::create()}));
    }
  }
}

void BalloonScene::spriteChange(Node* node) {
  showOneOf(node, "balloon/doll_1.png", "balloon/doll_2.png");
}

void BalloonScene::spriteChangeFail(Node* node) {
  showOneOf(node, "balloon/trash.png", "balloon/banana_2.png");
}

void BalloonScene::balloonSound() {
  playSoundEffect("music/balloon.wav");
}

void BalloonScene::balloonPopSound() {
  playSoundEffect("music/pop.wav");
}

void BalloonScene::initVibrate() {
  engine::Device::vibrate(1.0f);
}

void BalloonScene::runShake() {
  runAction(Shake::actionWithDuration(1, 2));
}

void BalloonScene::setParticle(Node* node) {
  auto particles = engine::ParticleExplosion::create();
  particles->setPosition(node->position());
  particles->setLife(0.5f);
  particles->setScale(1.0f);
  addChild(particles);
}

Ref<engine::Scene> BalloonScene::newGameScene() const {
  return createScene();
}

void BalloonScene::writeFields(engine::FieldWriter& w) const {
  static constexpr const char* kColourFields[kColours] = {
      "balloonsByColour[0]", "balloonsByColour[1]", "balloonsByColour[2]", "balloonsByColour[3]",
      "balloonsByColour[4]"};
  w.field("winWidth", winWidth);
  w.field("winHeight", winHeight);
  w.field("safeCount", safeCount);
  w.field("hazardCount", hazardCount);
  w.field("slotOrder", slotOrder);
  w.field("drawOrder", drawOrder);
  w.field("playState", playState);
  w.field("hazardsFound", hazardsFound);
  w.field("slotX", slotX);
  w.field("slotY", slotY);
  w.field("poppedBalloons", poppedBalloons);
  for (size_t c = 0; c < balloonsByColour.size(); ++c)
    w.field(kColourFields[c], balloonsByColour[c]);
}
