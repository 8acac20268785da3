/*
 * Takes a mini-game screen from its build to its game-over buttons, with the random, sprite and
 * rectangle helpers the games share. init builds the screen and starts a chain of timed actions,
 * Ready then Start, whose last call sets playState to 1; until then touches change nothing. A
 * touch is turned into an item index by itemToReveal and handed to the game's revealItem, and
 * gameOver sets playState back to 0 and leads on to endGame. One index i ties the parts together:
 * the child with tag firstItemTag + i, the value drawOrder[i] and the entries of the revealed
 * list.
 */
#include "game/minigames/PlayFlow.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "engine/AudioEngine.h"
#include "engine/Device.h"
#include "engine/ImageButton.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/ads/AdmobHelper.h"
#include "game/minigames/Shake.h"
#include "game/shared/dataSingleton.h"

using engine::Ref;
using engine::Vec2;

void playSoundEffect(const char* path) {
  engine::AudioEngine::instance().playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

// Relies on randomInt spreading evenly over 0 .. 2^31 - 1. For bound 3 the limit is 2147483646, so
// the two highest values are drawn again and each remainder has equally many sources. A bound of 0
// would divide by zero.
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

void fairShuffle(int* values, int count) {
  // The partner is drawn from 0 .. i with i itself included; without it no value could stay in its
  // place and some orders could never come up. A count of 0 or 1 changes nothing.
  for (int i = count - 1; i > 0; --i) std::swap(values[i], values[randomBelow(i + 1)]);
}

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

engine::Sprite* addSprite(engine::Node& parent, const char* picture, Vec2 anchor, Vec2 at,
                          float scale, int tag) {
  auto sprite = engine::Sprite::create(picture);
  sprite->setAnchorPoint(anchor);
  sprite->setPosition(at);
  sprite->setScale(scale);
  if (tag != engine::Node::kNoTag) sprite->setTag(tag);
  parent.addChild(sprite);
  // The pointer is borrowed: the local reference ends here, and the parent is what keeps the
  // sprite alive.
  return sprite.get();
}

// Cuts the target into vertical strips and asks of each whether the covers spanning it leave a gap
// in y. With a target from x 0 to 100 and covers over 0..60 and 40..100, the strips are 0..40,
// 40..60 and 60..100, and one uncovered strip settles the answer as false.
bool rectsCover(const engine::Rect& target, const engine::Rect* covers, int count) {
  // More covers than a full game has are a caller's fault, never clamped: an answer for some
  // of them would be an answer about other rectangles. A build without assertions answers
  // "not covered", the answer that lets no touch pass an item.
  assert(count >= 0 && count <= kMaxCovers);
  if (count < 0 || count > kMaxCovers) return false;
  // The strips between neighbouring x edges: inside one, no cover begins or ends, so the
  // covers spanning it cover it in y alike from side to side. A target of no width is one
  // strip of no width.
  std::array<float, 2 * kMaxCovers + 2> xs;
  size_t nx = 0;
  xs[nx++] = target.minX();
  xs[nx++] = target.maxX();
  // Only edges strictly inside the target cut it. The array has room for the target's two edges
  // and two for each cover.
  for (int k = 0; k < count; ++k)
    for (float e : {covers[k].minX(), covers[k].maxX()})
      if (e > target.minX() && e < target.maxX()) xs[nx++] = e;
  std::sort(xs.begin(), xs.begin() + long(nx));
  const size_t strips = nx == 2 && xs[0] == xs[1] ? 1 : nx - 1;
  std::array<std::pair<float, float>, kMaxCovers> spans;
  for (size_t s = 0; s < strips; ++s) {
    const float a = xs[s], b = s + 1 < nx ? xs[s + 1] : xs[s];
    if (a == b && strips > 1) continue;  // two covers sharing an edge: no strip between
    size_t n = 0;
    for (int k = 0; k < count; ++k)
      if (covers[k].minX() <= a && covers[k].maxX() >= b && covers[k].maxY() >= target.minY() &&
          covers[k].minY() <= target.maxY())
        spans[n++] = {covers[k].minY(), covers[k].maxY()};
    // Sorted by lower edge, so once a span begins above reach, no later one can close that gap.
    std::sort(spans.begin(), spans.begin() + long(n));
    // Closed spans: one that begins where the covered stretch ends leaves no gap.
    float reach = target.minY();
    // Starts as false so that a strip with no spans fails, even where the target has no height.
    bool covered = false;
    // For a target from y 0 to 100, spans 0..60 and 60..120 raise reach to 60 and then 120, which
    // covers it; with 0..60 and 61..120 the second begins above 60 and the answer is false.
    for (size_t k = 0; k < n && !covered; ++k) {
      if (spans[k].first > reach) return false;
      reach = std::max(reach, spans[k].second);
      covered = reach >= target.maxY();
    }
    if (!covered) return false;
  }
  return true;
}

namespace {

SceneFactory gHome = nullptr;

// Redraws of a colliding candidate before the free cells are searched instead: far above
// what a window with room needs, small enough that a full grid costs nothing noticeable.
constexpr int kMaxRedraws = 100;
// Callers work out their column and row counts with the same step (the radish game divides by 15),
// so a change here has to be made there too.
constexpr int kGridStep = 15;

// A cell of a cols x rows grid, uniformly among those isFree(col, row) accepts; false when
// none is free.
template <class IsFree>
bool pickFreeCell(int cols, int rows, IsFree&& isFree, int& col, int& row) {
  // Counts the free cells, draws one number, then walks the grid again in the same order to find
  // that cell. isFree must therefore answer alike in both passes.
  int freeCells = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) freeCells += isFree(c, r) ? 1 : 0;
  if (freeCells == 0) return false;
  int pick = randomBelow(freeCells);
  // Only free cells lower pick, since the test stops at the first false part. With pick 1, the
  // first free cell takes it to 0 and the second one is chosen.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (isFree(c, r) && pick-- == 0) {
        col = c;
        row = r;
        return true;
      }
  return false;
}

}  // namespace

void setHomeScreen(SceneFactory home) {
  gHome = home;
}

template <class State>
bool PlayScene<State>::init() {
  if (!engine::Layer::init()) return false;
  AdmobHelper::hideAd();
  // The order matters from here on. initData clears every listener, so it must come before
  // registerTouchHandler; the build steps need its window size and counts; actionReady looks up by
  // tag the banner that initReady added.
  initData();
  buildSteps();
  initReady();
  initStart();
  actionReady();
  registerTouchHandler();
  onBuilt();
  return true;
}

template <class State>
void PlayScene<State>::buildSteps() {
  initBG();
  initMenu();
  placeItems();
}

template <class State>
void PlayScene<State>::initData() {
  engine::SceneManager::instance().eventDispatcher().removeAllListeners();
  const dataSingleton& shared = *dataSingleton::getInstance();
  winWidth = int(shared.winSize.width);
  winHeight = int(shared.winSize.height);
  // A game with countsAtPlacement keeps both counts at 0 until its placement step calls
  // copySharedCounts.
  if (!config_.countsAtPlacement) copySharedCounts();
  drawOrder.clear();
  playState = State(0);
  hazardsFound = 0;
}

template <class State>
void PlayScene<State>::copySharedCounts() {
  const dataSingleton& shared = *dataSingleton::getInstance();
  safeCount = shared.safeCount;
  hazardCount = shared.hazardCount;
}

template <class State>
bool PlayScene<State>::placeNextOnGrid(const GridRule& rule, int cols, int rows,
                                       std::vector<int>& xs, std::vector<int>& ys) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  const auto cellX = [&](int col) { return col * kGridStep + rule.left; };
  const auto cellY = [&](int row) { return row * kGridStep + rule.bottom; };
  // Both distances must be within the gap to collide, the limits included. With gaps of 49 and 79
  // on this grid, centres 45 apart in x and 75 in y collide, while 60 in x or 90 in y is enough on
  // its own.
  const auto collides = [&](int x, int y) {
    for (size_t j = 0; j < xs.size(); ++j)
      if (std::abs(x - xs[j]) <= rule.minGapX && std::abs(y - ys[j]) <= rule.minGapY) return true;
    return false;
  };
  int x = cellX(engine::randomInt() % cols);
  int y = cellY(engine::randomInt() % rows);
  // The candidate is tested before each redraw, so a hundred redraws are made before the search
  // starts. Without redrawRowToo they all stay in the first row drawn, but the search then looks
  // at every row.
  for (int redraws = 0; collides(x, y); ++redraws) {
    if (redraws == kMaxRedraws) {
      // So many misses say the grid (or the kept row) is nearly full: take any free cell,
      // or give up when none is left.
      int col = 0, row = 0;
      if (!pickFreeCell(
              cols, rows, [&](int c, int r) { return !collides(cellX(c), cellY(r)); }, col, row))
        return false;
      x = cellX(col);
      y = cellY(row);
      break;
    }
    x = cellX(engine::randomInt() % cols);
    if (rule.redrawRowToo) y = cellY(engine::randomInt() % rows);
  }
  // Both lists grow together, so entry i of each belongs to item i. On a false return neither has
  // changed, and placeOnGrid stops there.
  xs.push_back(x);
  ys.push_back(y);
  return true;
}

template <class State>
PlayScene<State>::~PlayScene() {
  if (!touchListener_) return;
  auto& dispatcher = engine::SceneManager::instance().eventDispatcher();
  // The listener may be gone already, because the initData of the next screen removes all
  // listeners while this screen still exists.
  if (dispatcher.hasListener(touchListener_.get())) dispatcher.removeListener(touchListener_.get());
}

template <class State>
void PlayScene<State>::initMenu() {
  auto back = engine::ImageButton::create("common/back.png", "common/back_2.png",
                                          [this](engine::Node* sender) { menuCallBack(sender); });
  back->setTag(config_.tags.back);
  back->setAnchorPoint({0.5f, 0.5f});
  const int y = config_.backCorner == BackCorner::TopRight ? winHeight - 45 : 45;
  back->setPosition(float(winWidth - 45), float(y));
  backButton_ = back.get();
  auto menu = engine::Menu::create({back});
  menu->setAnchorPoint({0, 0});
  menu->setPosition(0, 0);
  addChild(menu);
}

template <class State>
void PlayScene<State>::menuCallBack(engine::Node* sender) {
  // The three buttons are told apart by tag alone, so again, home and back need different tags
  // within a game.
  const int t = sender->tag();
  Ref<engine::Scene> next;
  if (t == config_.tags.again) {
    playSoundEffect("music/click.wav");
    // The new screen is fully built here, before the change of scene, so its initData has already
    // cut off this screen's touches.
    next = newGameScene();
  } else if (t == config_.tags.home) {
    playSoundEffect("music/click.wav");
    if (gHome) next = gHome();
  } else if (t == config_.tags.back) {
    showAd();
    playSoundEffect("music/click.wav");
    if (gHome) next = gHome();
  } else {
    return;
  }
  engine::SceneManager::instance().replaceScene(next, 1.0f);
}

template <class State>
void PlayScene<State>::initReady() {
  // Waits out of sight to the left of the window until actionReady brings it in.
  addSprite(*this, "common/ready.png", {0.5f, 0.5f}, {-250, float(winHeight / 2)}, 0.8f,
            config_.tags.ready);
}

template <class State>
void PlayScene<State>::initStart() {
  addSprite(*this, "common/start.png", {0.5f, 0.5f}, {-250, float(winHeight / 2)}, 0.8f,
            config_.tags.start);
}

template <class State>
void PlayScene<State>::actionReady() {
  const Vec2 centre(float(winWidth / 2), float(winHeight / 2));
  const Vec2 offRight(float(winWidth + 250), float(winHeight / 2));
  // Takes 0.5 + 0.7 + 0.7 = 1.9 seconds. The Start banner that follows takes 1.4, so play begins
  // about 3.3 seconds after these actions start.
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
  playState = State(1);
  onPlayBegins();
}

template <class State>
void PlayScene<State>::setRandom() {
  // Needs the final counts, so fitCountsTo comes first. Item i is safe where drawOrder[i] <=
  // safeCount: with 3 safe, 2 hazards and the order 4 1 5 2 3, items 0 and 2 are the hazards.
  const int n = safeCount + hazardCount;
  drawOrder.assign(size_t(n > 0 ? n : 0), 0);
  std::iota(drawOrder.begin(), drawOrder.end(), 1);
  fairShuffle(drawOrder.data(), int(drawOrder.size()));
}

template <class State>
void PlayScene<State>::fitCountsTo(int placed) {
  const int asked = safeCount + hazardCount;
  if (placed >= asked) return;
  // Hazards keep their places first. Asked for 8 safe and 4 hazards, 10 placed items become 6 and
  // 4, and 3 placed items become 0 and 3.
  hazardCount = std::min(hazardCount, placed);
  safeCount = placed - hazardCount;
  engine::logDebug("placed %d of %d items", placed, asked);
}

template <class State>
void PlayScene<State>::gameOver() {
  const Vec2 centre(float(winWidth / 2), float(winHeight / 2));
  // Added fully transparent, and before the game-over picture so that it lies beneath it; endGame
  // finds it by its tag and fades it in.
  addSprite(*this, "common/stop.png", {0.5f, 0.5f}, centre, 1, config_.tags.curtain)->setOpacity(0);
  engine::Sprite* over = addSprite(*this, "common/gameover.png", {0.5f, 0.5f},
                                   {centre.x, float(winHeight + 100)}, 0.8f);

  // Set within the same touch, so no further item can be revealed while the picture drops. endGame
  // follows after 1.6 + 1.0 = 2.6 seconds.
  playState = State(0);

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

template <class State>
engine::Rect PlayScene<State>::hitArea(const engine::Node& node) const {
  // Taken from where the item is now, so the area follows a radish's rise.
  const Vec2 p = node.position();
  // The fixed rectangle is centred on the item: at (300, 200) it spans x 250 to 350 and y 100 to
  // 300.
  return config_.hitArea == HitArea::FixedRect ? engine::Rect(p.x - 50, p.y - 100, 100, 200)
                                               : node.boundingBox();
}

template <class State>
bool PlayScene<State>::hasPointOfItsOwn(int index) const {
  // Touches land in the window only, and those that begin on the back button go to it.
  const engine::Size win = engine::SceneManager::instance().winSize();
  // itemToReveal has already found this item, so it is not tested for null here.
  const engine::Rect area = hitArea(*item(index));
  const float x0 = std::max(area.minX(), 0.0f), x1 = std::min(area.maxX(), win.width);
  const float y0 = std::max(area.minY(), 0.0f), y1 = std::min(area.maxY(), win.height);
  // An area wholly outside the window counts as having no point of its own, since no touch can
  // land on it. One that only meets the window's edge goes on to the test.
  if (x0 > x1 || y0 > y1) return false;
  // The items above it, at most kMaxItems - 1, and the back button; all are counted, so that
  // rectsCover refuses more than it can hold.
  std::array<engine::Rect, kMaxCovers> covers;
  int count = 0;
  const auto add = [&](const engine::Rect& r) {
    if (count < kMaxCovers) covers[size_t(count)] = r;
    ++count;
  };
  // Items are added in index order, so a higher index lies above. Items that have left the screen
  // cover nothing.
  for (int j = index + 1; j < itemCount(); ++j)
    if (const engine::Node* above = item(j)) add(hitArea(*above));
  // The button's box is in its menu's coordinates, so it is brought into world coordinates before
  // it is compared with the item areas.
  if (backButton_)
    add(backButton_->parent()->nodeToWorldTransform().applyToRect(backButton_->boundingBox()));
  return !rectsCover({x0, y0, x1 - x0, y1 - y0}, covers.data(), count);
}

template <class State>
int PlayScene<State>::itemToReveal(Vec2 point) const {
  const std::vector<int>& revealed = revealedItems();
  int top = itemCount() - 1;
  // An item that has left the screen gives null and is passed over, so the touch falls to what lay
  // beneath it.
  for (; top >= 0; --top)
    if (const engine::Node* node = item(top); node && hitArea(*node).containsPoint(point)) break;
  if (top < 0) return -1;
  if (!contains(revealed, top)) return top;
  if (!config_.reachWhollyCovered) return -1;
  // Only the hidden item next beneath may take the touch: one that can be touched elsewhere
  // keeps the touch from passing further down.
  for (int i = top - 1; i >= 0; --i) {
    // Say item 3 is revealed and lies over hidden item 1. A touch on both gives 1 if nothing of
    // item 1 can be reached elsewhere, and -1 if a corner of it shows. Revealed items in between
    // are skipped.
    const engine::Node* node = item(i);
    if (!node || !hitArea(*node).containsPoint(point) || contains(revealed, i)) continue;
    return hasPointOfItsOwn(i) ? -1 : i;
  }
  return -1;
}

template <class State>
bool PlayScene<State>::onTouchBegan(engine::Touch* touch, engine::Event*) {
  // Every touch is claimed, also those that change nothing.
  if (playState == State(0)) return true;
  const int hit = itemToReveal(touch->getLocation());
  // revealItem has to add the index to the list behind revealedItems, or the next touch would
  // reveal the same item again.
  if (hit >= 0) revealItem(hit);
  return true;
}

template <class State>
void PlayScene<State>::registerTouchHandler() {
  auto listener = engine::TouchListener::create();
  listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
    return onTouchBegan(touch, event);
  };
  engine::SceneManager::instance().eventDispatcher().addTouchListener(listener, 1);
  // Kept so that the destructor can unregister it: the callback holds a bare pointer to this
  // screen.
  touchListener_ = listener;
}

template <class State>
void PlayScene<State>::initVibrate() {
  engine::Device::vibrate(1.0f);
}

template <class State>
void PlayScene<State>::runShake() {
  runAction(Shake::actionWithDuration(1, 2));
}

template <class State>
void PlayScene<State>::vibrateAndShake() {
  initVibrate();
  runShake();
}

template <class State>
void PlayScene<State>::addBackground(const char* picture) {
  addSprite(*this, picture, {0.5f, 0.5f}, {float(winWidth / 2), float(winHeight / 2)}, 0.85f);
}

template <class State>
void PlayScene<State>::gameOverIfLastHazard() {
  // Call this only after counting a hazard just found. The test is for equality, so with 3 hazards
  // the first two finds pass and the third ends the game; with no hazards it would hold from the
  // start.
  if (isLastHazard()) gameOver();
}

template <class State>
void PlayScene<State>::writePlayFields(engine::FieldWriter& w) const {
  writePlayFields(w, config_.fieldOrder.front(), config_.fieldOrder.back());
}

template <class State>
void PlayScene<State>::writePlayFields(engine::FieldWriter& w, PlayField from, PlayField to) const {
  const auto& order = config_.fieldOrder;
  const auto first = std::find(order.begin(), order.end(), from);
  // The search for the end begins at first. If `to` stands before `from` in the game's order it is
  // not found, and the fields run on to the last one; if `from` is absent, nothing is written.
  const auto last = std::find(first, order.end(), to);
  for (auto f = first; f != order.end() && f <= last; ++f) {
    switch (*f) {
      case PlayField::winWidth:
        w.field("winWidth", winWidth);
        break;
      case PlayField::winHeight:
        w.field("winHeight", winHeight);
        break;
      case PlayField::safeCount:
        w.field("safeCount", safeCount);
        break;
      case PlayField::hazardCount:
        w.field("hazardCount", hazardCount);
        break;
      case PlayField::drawOrder:
        w.field("drawOrder", drawOrder);
        break;
      case PlayField::playState:
        w.field("playState", playState);
        break;
      case PlayField::hazardsFound:
        w.field("hazardsFound", hazardsFound);
        break;
    }
  }
}

// The member bodies are in this source file, so a game with another State type needs its own line
// here and an extern one in the header, or it will not link.
template class PlayScene<int>;
template class PlayScene<bool>;
template class PlayScene<uint8_t>;
