/*
 * Carries the course of play that the minigame scenes share, plus the sound call and fair random
 * draws they use. A scene's init fills the window size and counts, builds its items, and then
 * starts the ready banner, whose end starts the start banner, whose end turns playState on so that
 * touches count. The scene reveals items and counts hazards until gameOver turns playState off and
 * drops the title, after which endGame offers the again and home buttons. All buttons lead to
 * menuCallBack, which tells them apart by the tags in the scene's config.
 */
#include "minigames/PlayFlow.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "ads/AdmobHelper.h"
#include "engine/AudioEngine.h"
#include "engine/Device.h"
#include "engine/ImageButton.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "minigames/Shake.h"
#include "screens/GameScene.h"

using engine::Ref;
using engine::Vec2;

void playSoundEffect(const char* path) {
  engine::AudioEngine::instance().playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

// Draws evenly from 0 to bound - 1, and bound must be above zero because it is a divisor. For
// bound 20 the limit is 2147483640, so the eight values from there up to 2^31 - 1 are drawn again.
// A negative draw turns into a large unsigned number and is redrawn too.
int randomBelow(int bound) {
  // Draws at or above the largest multiple of bound would favour the small remainders.
  constexpr unsigned kRange = 1u << 31;
  const unsigned b = unsigned(bound);
  const unsigned limit = kRange - kRange % b;
  unsigned r;
  do {
    r = unsigned(engine::randomInt());
  } while (r >= limit);
  return int(r % b);
}

// Each pass fixes the last open place with a pick from all places still open, itself included.
// Three values give 3 * 2 = 6 equally likely outcomes, one for each order. With a count of 0 or 1
// nothing is drawn or moved.
void fairShuffle(int* values, int count) {
  for (int i = count - 1; i > 0; --i) std::swap(values[i], values[randomBelow(i + 1)]);
}

template <class State>
PlayScene<State>::~PlayScene() {
  // The listener's callback holds this scene's pointer, so it must not outlive the scene. It may
  // be gone already, since the next scene's initData removes all listeners while this scene still
  // exists.
  if (!touchListener_) return;
  auto& dispatcher = engine::SceneManager::instance().eventDispatcher();
  if (dispatcher.hasListener(touchListener_.get())) dispatcher.removeListener(touchListener_.get());
}

template <class State>
void PlayScene<State>::initMenu() {
  auto back = engine::ImageButton::create("common/back.png", "common/back_2.png",
                                          [this](engine::Node* sender) { menuCallBack(sender); });
  back->setTag(config_.tags.back);
  back->setAnchorPoint({0.5f, 0.5f});
  // Heights count from the bottom edge: in a 540 x 960 window the button sits at (495, 915) or
  // (495, 45). The window size must therefore be set before the menu is built.
  const int y = config_.backCorner == BackCorner::TopRight ? winHeight - 45 : 45;
  back->setPosition(float(winWidth - 45), float(y));
  auto menu = engine::Menu::create({back});
  menu->setAnchorPoint({0, 0});
  menu->setPosition(0, 0);
  addChild(menu);
}

template <class State>
void PlayScene<State>::menuCallBack(engine::Node* sender) {
  const int t = sender->tag();
  Ref<engine::Scene> next;
  if (t == config_.tags.again) {
    playSoundEffect("music/click.wav");
    // The new scene is built, its init included, while this one is still running; replaceScene
    // only takes over afterwards.
    next = newGameScene();
  } else if (t == config_.tags.home) {
    playSoundEffect("music/click.wav");
    next = GameScene::createScene();
  } else if (t == config_.tags.back) {
    // Leaving by the back button skips the game-over sequence, which is where the other two
    // buttons' ad is shown.
    showAd();
    playSoundEffect("music/click.wav");
    next = GameScene::createScene();
  } else {
    return;
  }
  engine::SceneManager::instance().replaceScene(next, 1.0f);
}

template <class State>
void PlayScene<State>::initReady() {
  auto banner = engine::Sprite::create("common/ready.png");
  banner->setAnchorPoint({0.5f, 0.5f});
  banner->setPosition(-250, float(winHeight / 2));
  banner->setTag(config_.tags.ready);
  banner->setScale(0.8f);
  addChild(banner);
}

template <class State>
void PlayScene<State>::initStart() {
  auto banner = engine::Sprite::create("common/start.png");
  banner->setAnchorPoint({0.5f, 0.5f});
  banner->setPosition(-250, float(winHeight / 2));
  banner->setTag(config_.tags.start);
  banner->setScale(0.8f);
  addChild(banner);
}

// Both banners must already be children, as they are looked up by tag and used unchecked. The
// ready banner takes 0.5 + 0.7 + 0.7 = 1.9 s and the start banner 1.4 s, so play opens about 3.3 s
// after this call.
template <class State>
void PlayScene<State>::actionReady() {
  const Vec2 centre(float(winWidth / 2), float(winHeight / 2));
  const Vec2 offRight(float(winWidth + 250), float(winHeight / 2));
  getChildByTag(config_.tags.ready)
      ->runAction(engine::Sequence::create({
          engine::Delay::create(0.5f),
          engine::Call::create([this] { soundReadyPlay(); }),
          engine::EaseOut::create(engine::MoveTo::create(0.7f, centre), 2),
          engine::EaseIn::create(engine::MoveTo::create(0.7f, offRight), 2),
          engine::Call::create([this] { endReady(); }),
      }));
}

template <class State>
void PlayScene<State>::soundReadyPlay() {
  playSoundEffect("music/readystart.mp3");
}

template <class State>
void PlayScene<State>::endReady() {
  actionStart();
}

template <class State>
void PlayScene<State>::actionStart() {
  const Vec2 centre(float(winWidth / 2), float(winHeight / 2));
  const Vec2 offRight(float(winWidth + 250), float(winHeight / 2));
  getChildByTag(config_.tags.start)
      ->runAction(engine::Sequence::create({
          engine::EaseOut::create(engine::MoveTo::create(0.7f, centre), 2),
          engine::EaseIn::create(engine::MoveTo::create(0.7f, offRight), 2),
          engine::Call::create([this] { endStart(); }),
      }));
}

template <class State>
void PlayScene<State>::endStart() {
  // State may be int, bool or uint8_t, and the conversion gives each its "on" value.
  playState = State(1);
  onPlayBegins();
}

// Deals the numbers 1 to n in random order, one for each item; a total of zero or less leaves the
// list empty. The counts must be final by now, so a scene that may place fewer items calls
// fitCountsTo first.
template <class State>
void PlayScene<State>::setRandom() {
  const int n = safeCount + hazardCount;
  drawOrder.assign(size_t(n > 0 ? n : 0), 0);
  // The generator is not reseeded with the time here: a reseed within the same second as
  // the placement would restart the stream and deal the order from the placement's numbers.
  std::iota(drawOrder.begin(), drawOrder.end(), 1);
  fairShuffle(drawOrder.data(), int(drawOrder.size()));
}

template <class State>
void PlayScene<State>::fitCountsTo(int placed) {
  const int asked = safeCount + hazardCount;
  if (placed >= asked) return;
  // Hazards are kept before safe items. With 15 safe and 5 hazards asked, 12 places give 7 and 5,
  // while 3 places give 0 and 3. The hazard count thus never exceeds what is on screen, and the
  // last hazard can still be found.
  hazardCount = std::min(hazardCount, placed);
  safeCount = placed - hazardCount;
  engine::logDebug("placed %d of %d items", placed, asked);
}

template <class State>
void PlayScene<State>::gameOver() {
  auto curtain = engine::Sprite::create("common/stop.png");
  curtain->setAnchorPoint({0.5f, 0.5f});
  curtain->setPosition(float(winWidth / 2), float(winHeight / 2));
  curtain->setOpacity(0);
  curtain->setTag(config_.tags.curtain);
  addChild(curtain);

  auto over = engine::Sprite::create("common/gameover.png");
  over->setAnchorPoint({0.5f, 0.5f});
  over->setPosition(float(winWidth / 2), float(winHeight + 100));
  over->setScale(0.8f);
  addChild(over);

  // Touches stop at once, not when the title lands 2.6 s later.
  playState = State(0);

  const Vec2 centre(float(winWidth / 2), float(winHeight / 2));
  over->runAction(engine::Sequence::create({
      engine::Delay::create(1.6f),
      engine::BounceOut::create(engine::MoveTo::create(1.0f, centre)),
      engine::Call::create([this] { endGame(); }),
      engine::Call::create([this] { showAd(); }),
      engine::Call::create([this] { soundPlay(); }),
  }));
}

template <class State>
engine::Ref<engine::FiniteTimeAction> PlayScene<State>::curtainAction() {
  return engine::FadeTo::create(1.0f, 150);
}

template <class State>
void PlayScene<State>::endGame() {
  // The curtain has been in place, fully transparent, since gameOver, which must have run first.
  getChildByTag(config_.tags.curtain)->runAction(curtainAction());

  auto onPress = [this](engine::Node* sender) { menuCallBack(sender); };
  auto again = engine::ImageButton::create("common/again.png", "common/again_2.png", onPress);
  again->setTag(config_.tags.again);
  again->setScale(0.8f);
  again->setAnchorPoint({0.5f, 0.5f});
  again->setPosition(float(winWidth / 2 - 60), float(winHeight / 2 - 130));
  auto home = engine::ImageButton::create("common/home.png", "common/home_2.png", onPress);
  home->setTag(config_.tags.home);
  home->setScale(0.8f);
  home->setAnchorPoint({0.5f, 0.5f});
  home->setPosition(float(winWidth / 2 + 60), float(winHeight / 2 - 130));

  auto menu = engine::Menu::create({again, home});
  menu->setAnchorPoint({0, 0});
  menu->setPosition(0, 0);
  menu->setOpacity(0);
  addChild(menu);
  menu->runAction(engine::FadeIn::create(1.0f));

  onEndGame();
}

template <class State>
void PlayScene<State>::showAd() {
  AdmobHelper::showAd();
}

template <class State>
void PlayScene<State>::soundPlay() {
  playSoundEffect("music/gameover.mp3");
}

// Must come after initData, which clears every listener from the dispatcher. The reference is kept
// for the destructor.
template <class State>
void PlayScene<State>::registerTouchHandler() {
  auto listener = engine::TouchListener::create();
  listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
    return onTouchBegan(touch, event);
  };
  engine::SceneManager::instance().eventDispatcher().addTouchListener(listener, 1);
  touchListener_ = listener;
}

template <class State>
void PlayScene<State>::vibrateAndShake() {
  engine::Device::vibrate(1.0f);
  runAction(Shake::actionWithDuration(1, 2));
}

template <class State>
void PlayScene<State>::gameOverIfLastHazard() {
  // The scene raises hazardsFound before calling this, once for each hazard, so the equality holds
  // exactly at the last one.
  if (hazardsFound == hazardCount) gameOver();
}

template <class State>
void PlayScene<State>::writePlayFields(engine::FieldWriter& w) const {
  w.field("winWidth", winWidth);
  w.field("winHeight", winHeight);
  w.field("safeCount", safeCount);
  w.field("hazardCount", hazardCount);
  w.field("drawOrder", drawOrder);
  w.field("playState", playState);
  w.field("hazardsFound", hazardsFound);
}

// The member bodies live in this source file, so a scene with another State type needs its own
// line here to link.
template class PlayScene<int>;
template class PlayScene<bool>;
template class PlayScene<uint8_t>;
