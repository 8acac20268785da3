#include "game/minigames/DogScene.h"

#include <algorithm>

#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

using engine::Ref;
using engine::Vec2;

namespace {

constexpr int kHeadTag = 31;
constexpr int kNoseTag = 32;
constexpr int kStarTag = 33;
constexpr const char* kAnimationKey = "scheduleCallback";
constexpr float kAnimationInterval = 2.4f;

const char* const kBonePictures[3] = {"dog/bone_1.png", "dog/bone_2.png", "dog/bone_3.png"};

}  // namespace

void DogScene::onBuilt() {
  schedule(
      kAnimationKey, [this](float dt) { scheduleCallback(dt); }, kAnimationInterval);
}

void DogScene::initBG() {
  const int w = winWidth, h = winHeight;
  addBackground("dog/dogbackground.png");
  // Hangs from its top edge, 5 pixels above the window, so its roof is never cut short.
  addSprite(*this, "dog/housebody.png", {0.5f, 1.0f}, {float(w / 2), float(h + 5)}, 0.88f);
  addSprite(*this, "dog/doghead.png", {0.5f, 0.5f}, {float(w / 2), float(h - 300)}, 1.0f, kHeadTag);
  // Nose and star start at scale 0: the nose shows only while the animation swells it, and
  // the star never does.
  addSprite(*this, "dog/nose.png", {0.5f, 0.5f}, {float(w / 2 - 20), float(h - 340)}, 0.0f,
            kNoseTag);
  addSprite(*this, "dog/star.png", {0.5f, 0.5f}, {float(w / 2 + 50), float(h - 380)}, 0.0f,
            kStarTag);
}

void DogScene::scheduleCallback(float) {
  // The two cycles are built once and run again every interval: an idle dog screen then
  // allocates nothing from frame to frame. Each cycle lasts exactly the interval and ends in
  // the frame's action update, before the scheduler starts the next one.
  if (!headCycle) {
    headCycle = engine::Sequence::create({
        engine::RotateTo::create(0.7f, -10),
        engine::RotateTo::create(0.7f, 0),
        engine::Delay::create(1),
    });
    noseCycle = engine::Sequence::create({
        engine::Delay::create(1.4f),
        engine::ScaleTo::create(0.5f, 1.0f),
        engine::ScaleTo::create(0.5f, 0.0f),
    });
  }
  runCycle(getChildByTag(kHeadTag), headCycle);
  runCycle(getChildByTag(kNoseTag), noseCycle);
}

void DogScene::runCycle(engine::Node* node, const Ref<engine::Sequence>& cycle) {
  if (!node) return;
  if (cycle->target()) cycle->target()->stopAction(cycle.get());
  node->runAction(cycle);
}

void DogScene::initBone() {
  const int colsX = (winWidth - 100) / 15;
  const int rowsY = (winHeight / 2 - 100) / 15;
  // A window too short for the field (rowsY <= 0) lays every bone on its lowest row, y = 50,
  // so nothing is taken modulo zero; bones may overlap anyway.
  const int cols = std::max(colsX, 1);
  const int rows = std::max(rowsY, 1);
  for (int i = 0; i < itemCount(); ++i) {
    const int x = (engine::randomInt() % cols) * 15 + 50;
    const int y = (engine::randomInt() % rows) * 15 + 50;
    const int k = engine::randomInt() % 3;
    engine::logDebug("nod %d", k);
    addSprite(*this, kBonePictures[k], {0.5f, 0.5f}, {float(x), float(y)}, 0.8f,
              i + config().firstItemTag)
        ->setRotation(float(engine::randomInt() % 360));
  }
  setRandom();
}

void DogScene::revealItem(int index) {
  takenBones.push_back(index);
  engine::Node* bone = item(index);
  const Vec2 at = bone->position();

  if (isSafe(index)) {
    engine::Sprite* cat = addSprite(*this, "dog/cat.png", {0.5f, 0.85f}, {at.x, -100}, 0.8f);
    // The cat's anchor point rises to the bone's centre and goes back down.
    cat->runAction(engine::Sequence::create({
        engine::MoveBy::create(0.5f, {0, at.y + 100}),
        engine::MoveBy::create(0.5f, {0, -(at.y + 100)}),
    }));
    auto fetched = engine::Sequence::create({
        engine::Delay::create(0.5f),
        engine::MoveTo::create(0.5f, Vec2(at.x, -100)),
    });
    playSoundEffect("music/cat.mov");
    bone->runAction(fetched);
    return;
  }

  ++hazardsFound;
  auto& scheduler = engine::SceneManager::instance().scheduler();
  // Holds the interval of the periodic animation; the cycle already running goes on.
  scheduler.pauseTarget(this);
  auto& textures = engine::SceneManager::instance().textureCache();
  auto* nose = static_cast<engine::Sprite*>(getChildByTag(kNoseTag));
  auto* head = static_cast<engine::Sprite*>(getChildByTag(kHeadTag));
  nose->setTexture(textures.addImage("dog/nose_2.png"));
  head->setTexture(textures.addImage("dog/doghead_2.png"));
  head->setScale(1.3f);
  const int x = engine::randomInt() % (2 * winWidth) - winWidth;
  bone->runAction(engine::Sequence::create({
      engine::RotateBy::create(1, 720),
      engine::EaseIn::create(engine::MoveTo::create(1, Vec2(float(x), float(winHeight + 100))), 2),
  }));
  playSoundEffect("music/dogbark.wav");
  vibrateAndShake();
  runAction(engine::Sequence::create({
      engine::Delay::create(2),
      engine::CallWithNode::create([this](engine::Node* node) { doPause(node); }),
  }));
  gameOverIfLastHazard();
}

void DogScene::doPause(engine::Node*) {
  auto& textures = engine::SceneManager::instance().textureCache();
  auto* nose = static_cast<engine::Sprite*>(getChildByTag(kNoseTag));
  auto* head = static_cast<engine::Sprite*>(getChildByTag(kHeadTag));
  nose->setTexture(textures.addImage("dog/nose.png"));
  head->setTexture(textures.addImage("dog/doghead.png"));
  head->setScale(1.0f);
  engine::SceneManager::instance().scheduler().resumeTarget(this);
}

void DogScene::doStop() {
  unschedule(kAnimationKey);
}

Ref<engine::FiniteTimeAction> DogScene::curtainAction() {
  return engine::Sequence::create({
      PlayScene::curtainAction(),
      engine::Call::create([this] { doStop(); }),
  });
}

void DogScene::writeFields(engine::FieldWriter& w) const {
  writePlayFields(w);
  w.field("takenBones", takenBones);
}
