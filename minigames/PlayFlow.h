#pragma once

#include <cstdint>
#include <vector>

#include "engine/Actions.h"
#include "engine/EventDispatcher.h"
#include "engine/Layer.h"
#include "engine/Scene.h"

// The play flow that the four mini-game screens share: the back button, the Ready and Start
// banners, the draw order, game over with its again and home buttons, and the advert calls.
// Each game screen derives from PlayScene and adds only what is its own: its fields, build
// steps, placement, pictures and touch handling. What differs between the games in the flow
// itself is the data below (tags, the back button's corner) and three small hooks.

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

struct PlayFlowConfig {
  PlayFlowTags tags;
  BackCorner backCorner;
};

// State is the type of `playState` on the game's screen (int, bool or one byte).
template <class State>
class PlayScene : public engine::Layer {
 public:
  // Lets go of the touch handler if it is still registered, so the dispatcher never holds a
  // callback into a destroyed screen.
  ~PlayScene() override;

  // Play fields, the same names on every game screen.
  int winWidth = 0;
  int winHeight = 0;
  int safeCount = 0;
  int hazardCount = 0;
  std::vector<int> drawOrder;  // the values 1..N in shuffled order; owned by the screen
  State playState = State(0);
  int hazardsFound = 0;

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
  // Builds drawOrder: 1..N in a uniformly shuffled order (every order equally likely).
  void setRandom();
  // Called by the touch handler within the touch that finds the last hazard.
  void gameOver();
  void endGame();
  void showAd();
  void soundPlay();

 protected:
  explicit PlayScene(const PlayFlowConfig& config) : config_(config) {}

  // Registers the touch handler: a one-by-one listener of fixed priority 1, not tied to the
  // screen and not swallowing, whose touch-began calls onTouchBegan. It stays registered
  // until a later screen's build removes every listener, or this screen is destroyed.
  void registerTouchHandler();
  // The game's touch-began handler; returns whether it claims the touch.
  virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event) = 0;

  // A new scene of the same game, for the again button (the game's static factory).
  virtual engine::Ref<engine::Scene> newGameScene() const = 0;
  // What the game adds when play begins (the radish game's sky scroll).
  virtual void onPlayBegins() {}
  // What the game adds at the end of endGame (the radish game stops its front sky).
  virtual void onEndGame() {}
  // The action the curtain runs in endGame: a fade to 150 over 1 s; the dog game follows it
  // with a call that stops its periodic animation.
  virtual engine::Ref<engine::FiniteTimeAction> curtainAction();

  // Shared steps of revealing items.
  // The item with the highest index whose hit area holds the point, or -1. areaOf(i)
  // returns the rectangle of item i in the screen's coordinates.
  template <class AreaOf>
  int topmostItem(engine::Vec2 point, int itemCount, AreaOf&& areaOf) const {
    for (int i = itemCount - 1; i >= 0; --i)
      if (areaOf(i).containsPoint(point)) return i;
    return -1;
  }
  // The hit rectangle of an item at pos: 100 wide and 200 tall around it, whatever the
  // picture's size or scale.
  static engine::Rect touchRect(engine::Vec2 pos) { return {pos.x - 50, pos.y - 100, 100, 200}; }
  // The item a touch reveals: the topmost one under the point that is still hidden, or -1.
  // A revealed item lets the touch through to the items beneath: the spacing rules let
  // higher items cover a lower one wholly, and that one must still be reachable once they
  // are revealed.
  template <class AreaOf>
  int itemToReveal(engine::Vec2 point, int itemCount, AreaOf&& areaOf,
                   const std::vector<int>& revealed) const {
    for (int i = itemCount - 1; i >= 0; --i)
      if (!contains(revealed, i) && areaOf(i).containsPoint(point)) return i;
    return -1;
  }
  static bool contains(const std::vector<int>& list, int value) {
    for (int v : list)
      if (v == value) return true;
    return false;
  }
  // Where the window had room for fewer items than the counts ask for, the game plays with
  // the items placed: as many hazards as asked where they fit, the rest safe, and one log
  // line says so. Only the screen's copies of the counts change.
  void fitCountsTo(int placed);
  bool isSafe(int index) const { return drawOrder[size_t(index)] <= safeCount; }
  // A hazard's answer: one second of vibration and a shake of the whole screen.
  void vibrateAndShake();
  // Calls gameOver when as many hazards were found as the game has.
  void gameOverIfLastHazard();
  // Writes the play fields for a dump.
  void writePlayFields(engine::FieldWriter& w) const;

  const PlayFlowConfig& config() const { return config_; }

 private:
  PlayFlowConfig config_;
  engine::Ref<engine::TouchListener> touchListener_;
};

// Shuffles values in place, every order equally likely (Fisher-Yates on the engine's one
// random source, with unbiased draws).
void fairShuffle(int* values, int count);
// An unbiased draw from 0 .. bound - 1 (bound > 0).
int randomBelow(int bound);
// Plays a sound effect as every sound of the games is played: once, pitch 1, centred, full
// gain.
void playSoundEffect(const char* path);

// A cell of a cols x rows grid, uniformly among those isFree(col, row) accepts; false when
// none is free. Placement falls back on it when random redraws keep colliding, so that it
// always ends and never breaks its spacing rule.
template <class IsFree>
bool pickFreeCell(int cols, int rows, IsFree&& isFree, int& col, int& row) {
  int freeCells = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) freeCells += isFree(c, r) ? 1 : 0;
  if (freeCells == 0) return false;
  int pick = randomBelow(freeCells);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (isFree(c, r) && pick-- == 0) {
        col = c;
        row = r;
        return true;
      }
  return false;
}

extern template class PlayScene<int>;
extern template class PlayScene<bool>;
extern template class PlayScene<uint8_t>;
