#include "game/minigames/BalloonScene.h"

#include <algorithm>
#include <numeric>

#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ParticleExplosion.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

using engine::Node;
using engine::Ref;
using engine::Vec2;

namespace {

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

void BalloonScene::buildSteps() {
  setBalloon();
  shuffle();
  initBG();
  initBalloon();
  initMenu();
  initDart();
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
  addBackground("balloon/bg_2.png");
}

void BalloonScene::initBalloon() {
  // The counts never ask for more balloons than there are slots; were they to, the game
  // would play with one on every slot.
  const int balloons = std::min(itemCount(), kSlots);
  for (int i = 0; i < balloons; ++i) {
    const size_t s = size_t(slotOrder[size_t(i)] - 1);
    const int c = engine::randomInt() % kColours;
    addSprite(*this, kBalloonPictures[c], {0.5f, 0.5f}, {float(slotX[s]), float(slotY[s])}, 0.75f,
              i + config().firstItemTag);
    balloonsByColour[size_t(c)].push_back(i);
  }
  fitCountsTo(balloons);
  setRandom();
}

void BalloonScene::initDart() {
  // Anchored at its tip, so its position is where it strikes.
  addSprite(*this, "balloon/dart.png", {0.5f, 1.0f}, {float(winWidth / 2), 200}, 0.7f, kDartTag);
}

void BalloonScene::removeDart() {
  removeChildByTag(kDartTag, true);
}

void BalloonScene::revealItem(int index) {
  poppedBalloons.push_back(index);
  const bool safe = isSafe(index);
  if (!safe) ++hazardsFound;
  // Touches stop acting within this touch, not with the next update of the actions: a
  // second finger, or a second tap in the same frame, must not throw a second dart.
  setTouchFalse();

  Node* balloon = item(index);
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
  const bool last = isLastHazard();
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
      engine::Sprite* burst =
          addSprite(*this, kBurstPictures[c], {0.5f, 0.5f}, node->position(), 1.0f);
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

void BalloonScene::setParticle(Node* node) {
  auto particles = engine::ParticleExplosion::create();
  particles->setPosition(node->position());
  particles->setLife(0.5f);
  particles->setScale(1.0f);
  addChild(particles);
}

void BalloonScene::writeFields(engine::FieldWriter& w) const {
  static constexpr const char* kColourFields[kColours] = {
      "balloonsByColour[0]", "balloonsByColour[1]", "balloonsByColour[2]", "balloonsByColour[3]",
      "balloonsByColour[4]"};
  // The class declares slotOrder between the counts and the draw order.
  writePlayFields(w, PlayField::winWidth, PlayField::hazardCount);
  w.field("slotOrder", slotOrder);
  writePlayFields(w, PlayField::drawOrder, PlayField::hazardsFound);
  w.field("slotX", slotX);
  w.field("slotY", slotY);
  w.field("poppedBalloons", poppedBalloons);
  for (size_t c = 0; c < balloonsByColour.size(); ++c)
    w.field(kColourFields[c], balloonsByColour[c]);
}
