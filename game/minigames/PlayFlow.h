#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Actions.h"
#include "engine/EventDispatcher.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "game/shared/dataSingleton.h"

namespace engine {
class Sprite;
}

// The play flow that the four mini-game screens share: the build sequence, the back button,
// the Ready and Start banners, the draw order, the touch handler, a hazard's answer, game
// over with its again and home buttons, and the advert calls. A game screen derives from
// PlayGame and adds only what is its own: its fields, its pictures, its placement rule and
// what a touch on one of its items does. What differs between the games in the flow itself
// is the data of PlayFlowConfig and a few small hooks.

// Tags of the flow's nodes on one game's screen.
struct PlayFlowTags {
  int back;     // back button, in its menu
  int ready;    // Ready banner
  int start;    // Start banner
  int curtain;  // the dimming curtain of game over
  int again;    // again button, in the game-over menu
  int home;     // home button, in the game-over menu
};

enum class BackCorner { TopRight, BottomRight };

// The play fields, which every game screen has under these names.
enum class PlayField : uint8_t {
  winWidth,
  winHeight,
  safeCount,
  hazardCount,
  drawOrder,
  playState,
  hazardsFound
};

// Where a touch hits an item: the fixed 100 x 200 rectangle around its place, whatever its
// picture's size or scale, or the box around the picture as drawn (scaled and rotated).
enum class HitArea { FixedRect, BoundingBox };

// What the flow needs to know of one game; each game's stands in the game table.
struct PlayFlowConfig {
  const char* className;
  PlayFlowTags tags;
  BackCorner backCorner;
  // The order in which the game's class declares its play fields; its dumps follow it.
  std::array<PlayField, 7> fieldOrder;
  // The radish game copies the shared counts in its placement step, the others in initData.
  bool countsAtPlacement;
  int firstItemTag;  // item i is the screen's child with tag firstItemTag + i
  HitArea hitArea;
  // The topmost item under a touch takes it, revealed or not (step 4 of every touch
  // handler). Where that one is revealed, the touch goes to the topmost hidden item under the
  // point if that item has no point of its own (its hit area, as far as it lies in the
  // window, is wholly under the hit areas of the items above it and the back button), and
  // reveals nothing if it has one: the spacing rules let later items cover an earlier one
  // wholly, and nothing else could ever touch it, while an item that can be touched
  // elsewhere is touched there. The highest hidden item is always within reach so, and every
  // game can end. The dog game keeps the rule as it stands, since its drawn bones leave.
  bool reachWhollyCovered;
};

// The spacing rule of a game that lays its items on a 15-pixel grid (the egg and radish
// games): candidates are drawn at random, x first, until one keeps its distance from every
// item placed.
struct GridRule {
  int left, bottom;      // the centre of the grid's first cell
  int minGapX, minGapY;  // two centres this close or closer on both axes collide
  bool redrawRowToo;     // a colliding candidate draws a new row too, not only a new column
};

// Whether the rectangles cover target wholly (all closed, so two that meet at an edge leave
// no gap there). Exact, by strips between the rectangles' edges, and nothing is allocated.
// It takes at most kMaxCovers of them: what lies over the lowest of a full game's items, the
// other items and the back button.
inline constexpr int kMaxCovers = kMaxItems - 1 + 1;
bool rectsCover(const engine::Rect& target, const engine::Rect* covers, int count);

// The flow's data of the game of this number, from the game table (game/minigames/Games.cpp).
const PlayFlowConfig& playFlowConfig(int gameType);

// The screen the home and back buttons lead to (the game choice screen), handed over by
// the app at launch so that the games need not know the front screens.
using SceneFactory = engine::Ref<engine::Scene> (*)();
void setHomeScreen(SceneFactory home);

// State is the type of `playState` on the game's screen (int, bool or one byte).
template <class State>
class PlayScene : public engine::Layer {
 public:
  // Lets go of the touch handler if it is still registered, so the dispatcher never holds a
  // callback into a destroyed screen.
  ~PlayScene() override;

  // The build sequence: the advert banner hidden, initData, the game's own steps, the Ready
  // and Start banners, the touch handler.
  bool init() final;
  const char* className() const final { return config_.className; }

  // Play fields, the same names on every game screen.
  int winWidth = 0;
  int winHeight = 0;
  int safeCount = 0;
  int hazardCount = 0;
  std::vector<int> drawOrder;  // the values 1..N in shuffled order; owned by the screen
  State playState = State(0);
  int hazardsFound = 0;

  // Retires the leaving screen's listeners and sets the play fields from the shared data.
  void initData();
  // Adds the back button (normal "common/back.png", pressed "common/back_2.png") alone in a
  // menu at the origin, at (W - 45, H - 45) or, in the bottom-right corner, (W - 45, 45).
  void initMenu();
  // The screen's one button callback: again builds a new screen of this game, home and back
  // a new game choice screen (back first shows the advert); then a one-second fade.
  void menuCallBack(engine::Node* sender);
  void initReady();
  void initStart();
  void actionReady();
  void soundReadyPlay();
  void endReady();
  void actionStart();
  void endStart();
  // Builds drawOrder: 1..N in a uniformly shuffled order (every order equally likely). No
  // build reseeds the generator from the clock, here or before its placement: a reseed in the
  // same second would restart the stream, and the placement, the balloon game's slot order
  // and the draw order would be dealt from the same numbers.
  void setRandom();
  // Called by the touch handler within the touch that finds the last hazard.
  void gameOver();
  void endGame();
  void showAd();
  void soundPlay();
  // A hazard's answer: one second of vibration, and a shake of the whole screen.
  void initVibrate();
  void runShake();

 protected:
  explicit PlayScene(const PlayFlowConfig& config) : config_(config) {}

  // The game's build steps between initData and the banners: its background, the back
  // button, then its items (so the items are drawn over the button). The balloon game has
  // an order of its own.
  virtual void buildSteps();
  virtual void initBG() = 0;
  // The game's placement step (initEgg, initRadish, initBone, initBalloon); it ends with
  // setRandom.
  virtual void placeItems() = 0;
  // What the game adds once the touch handler is registered (the dog's animation).
  virtual void onBuilt() {}
  // The items revealed so far, by index, and what revealing item i does.
  virtual const std::vector<int>& revealedItems() const = 0;
  virtual void revealItem(int index) = 0;
  // A new scene of the same game, for the again button (the game's static factory).
  virtual engine::Ref<engine::Scene> newGameScene() const = 0;
  // What the game adds when play begins (the radish game's sky scroll).
  virtual void onPlayBegins() {}
  // What the game adds at the end of endGame (the radish game stops its front sky).
  virtual void onEndGame() {}
  // The action the curtain runs in endGame: a fade to 150 over 1 s; the dog game follows it
  // with a call that stops its periodic animation.
  virtual engine::Ref<engine::FiniteTimeAction> curtainAction();

  // The items the game plays with: N, or as many as it placed (see fitCountsTo).
  int itemCount() const { return safeCount + hazardCount; }
  engine::Node* item(int index) const { return getChildByTag(config_.firstItemTag + index); }
  bool isSafe(int index) const { return drawOrder[size_t(index)] <= safeCount; }
  bool isLastHazard() const { return hazardsFound == hazardCount; }
  void vibrateAndShake();
  // The game's background picture, centred at scale 0.85 as in every game.
  void addBackground(const char* picture);
  // Calls gameOver when as many hazards were found as the game has.
  void gameOverIfLastHazard();
  void copySharedCounts();
  // Where the window had room for fewer items than the counts ask for, the game plays with
  // the items placed: as many hazards as asked where they fit, the rest safe, and one log
  // line says so. Only the screen's copies of the counts change.
  void fitCountsTo(int placed);
  // Places up to N items on the grid of the rule, keeping their centres in xs and ys, then
  // deals the draw order over those placed. A grid with no column or no row keeps its first
  // one, so nothing is taken modulo zero. makeItem(i, x, y) adds item i at its centre.
  template <class MakeItem>
  void placeOnGrid(const GridRule& rule, int cols, int rows, std::vector<int>& xs,
                   std::vector<int>& ys, MakeItem&& makeItem) {
    for (int i = 0; i < itemCount(); ++i) {
      if (!placeNextOnGrid(rule, cols, rows, xs, ys)) break;
      makeItem(i, xs.back(), ys.back());
    }
    fitCountsTo(int(xs.size()));
    setRandom();
  }
  // Writes the play fields for a dump in the game's order: all of them, or those from `from`
  // through `to`.
  void writePlayFields(engine::FieldWriter& w) const;
  void writePlayFields(engine::FieldWriter& w, PlayField from, PlayField to) const;

  const PlayFlowConfig& config() const { return config_; }

 private:
  void registerTouchHandler();
  // The item a touch at the point reveals, or -1 (see PlayFlowConfig::reachWhollyCovered).
  int itemToReveal(engine::Vec2 point) const;
  engine::Rect hitArea(const engine::Node& item) const;
  // Whether some point of item i's hit area in the window lies under no item above it and
  // not under the back button.
  bool hasPointOfItsOwn(int index) const;
  bool onTouchBegan(engine::Touch* touch, engine::Event* event);
  static bool placeNextOnGrid(const GridRule& rule, int cols, int rows, std::vector<int>& xs,
                              std::vector<int>& ys);

  PlayFlowConfig config_;
  engine::Ref<engine::TouchListener> touchListener_;
  engine::Node* backButton_ = nullptr;  // borrowed: in the screen's own menu, which lives as long
};

// The static factories of a game screen: a game is declared as
// `class EggScene : public PlayGame<EggScene, bool>` with its number in kGameType.
template <class Game, class State>
class PlayGame : public PlayScene<State> {
 public:
  // A new scene holding one new screen of the game.
  static engine::Ref<engine::Scene> createScene() { return engine::Scene::createWith(create()); }
  // A new screen, built; none if its build fails.
  static engine::Ref<Game> create() { return engine::createAndInit<Game>(); }

 protected:
  PlayGame() : PlayScene<State>(playFlowConfig(Game::kGameType)) {}
  engine::Ref<engine::Scene> newGameScene() const override { return createScene(); }
};

// Shuffles values in place, every order equally likely (Fisher-Yates on the engine's one
// random source, with unbiased draws).
void fairShuffle(int* values, int count);
// An unbiased draw from 0 .. bound - 1 (bound > 0).
int randomBelow(int bound);
// Plays a sound effect as every sound of the games is played: once, pitch 1, centred, full
// gain.
void playSoundEffect(const char* path);
bool contains(const std::vector<int>& list, int value);
// Adds an image sprite of the picture to parent, with its anchor, place, scale and tag.
engine::Sprite* addSprite(engine::Node& parent, const char* picture, engine::Vec2 anchor,
                          engine::Vec2 at, float scale, int tag = engine::Node::kNoTag);

extern template class PlayScene<int>;
extern template class PlayScene<bool>;
extern template class PlayScene<uint8_t>;
