#pragma once

// Playing the game as a player's finger would: what each mini-game names its items, where a
// tap reaches an item, playing a game out, and the whole way through the front screens.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "game/minigames/BalloonScene.h"
#include "game/minigames/DogScene.h"
#include "game/minigames/EggScene.h"
#include "game/minigames/Games.h"
#include "game/minigames/RadishScene.h"
#include "game/shared/dataSingleton.h"
#include "tools/oracle/TouchOracle.h"

namespace bench {

constexpr int kFramesPerSecond = 60;
// The Ready and Start banners pass in 3.3 s; play begins in the frame after.
constexpr int kBannerFrames = 198 + 1;

// What the count setup panel would leave in the shared record.
void setCounts(int safe, int hazard, int gameType);
// Replaces whatever runs with the scene, at once, and lets the replacement take effect.
void show(const engine::Ref<engine::Scene>& scene);

// The few facts about each game that a finger needs.
template <class G>
struct Game;

template <>
struct Game<EggScene> {
  static constexpr const char* kName = "egg";
  static constexpr int kType = 1;
  static constexpr int kAgainTag = 32;
  static constexpr int kHomeTag = 33;
  static const std::vector<int>& revealed(const EggScene& g) { return g.openedEggs; }
  static bool ready(const EggScene& g) { return g.playState; }
};
template <>
struct Game<RadishScene> {
  static constexpr const char* kName = "radish";
  static constexpr int kType = 2;
  static constexpr int kAgainTag = 37;
  static constexpr int kHomeTag = 38;
  static const std::vector<int>& revealed(const RadishScene& g) { return g.pulledRadishes; }
  static bool ready(const RadishScene& g) { return g.playState == 1; }
};
template <>
struct Game<DogScene> {
  static constexpr const char* kName = "dog";
  static constexpr int kType = 3;
  static constexpr int kAgainTag = 37;
  static constexpr int kHomeTag = 38;
  static const std::vector<int>& revealed(const DogScene& g) { return g.takenBones; }
  static bool ready(const DogScene& g) { return g.playState == 1; }
};
template <>
struct Game<BalloonScene> {
  static constexpr const char* kName = "balloon";
  static constexpr int kType = 4;
  static constexpr int kAgainTag = 63;
  static constexpr int kHomeTag = 64;
  static const std::vector<int>& revealed(const BalloonScene& g) { return g.poppedBalloons; }
  static bool ready(const BalloonScene& g) { return g.playState == 1; }
};

template <class G>
G* runningGame() {
  return dynamic_cast<G*>(screenLayer());
}

// Taps item `index` of the game where a touch reveals it now, by the touch rule's independent
// reading; false when no touch can, or the game did not take it.
template <class G>
bool reveal(G& g, int index) {
  const touch_oracle::Field field = touch_oracle::read(
      g, *gameOfType(Game<G>::kType), int(g.drawOrder.size()), Game<G>::revealed(g));
  if (index < 0 || size_t(index) >= field.items.size()) return false;
  const std::optional<engine::Vec2> p = field.pointFor(size_t(index));
  if (!p) return false;
  const size_t before = Game<G>::revealed(g).size();
  tap(*p);
  return Game<G>::revealed(g).size() == before + 1 && Game<G>::revealed(g).back() == index;
}

// Builds a new screen of the game from a given seed, as the count setup panel's OK would,
// and lets it start running.
template <class G>
G* newGame(uint64_t seed, int safe, int hazard) {
  setCounts(safe, hazard, Game<G>::kType);
  engine::seedRandom(seed);
  show(G::createScene());
  return runningGame<G>();
}

// The order in which the players reveal the items: the hazards spread among the safe items
// and one hazard last, so that every item is revealed before the game ends.
std::vector<int> playOrder(const std::vector<int>& drawOrder, int safeCount);

// Plays the running game to its end: the first reveal when play begins, then one a second
// (later if the game takes no touch yet), every item revealed, then waits for the again
// button. Returns the frames run, or -1 when the game could not be played out (an item
// stayed covered).
template <class G>
int playOut(G& g) {
  int frames = 0;
  auto run = [&frames](int n) {
    step(n);
    frames += n;
  };
  constexpr int kGiveUp = 120 * kFramesPerSecond;
  while (!Game<G>::ready(g) && frames < kGiveUp) run(1);
  std::vector<int> order = playOrder(g.drawOrder, g.safeCount);
  while (!order.empty()) {
    // The first item of the order that a finger can reach now; the last hazard only when
    // it is the last item left.
    bool done = false;
    for (size_t k = 0; k < order.size() && !done; ++k) {
      if (k + 1 == order.size() && order.size() > 1) break;
      if (reveal(g, order[k])) {
        order.erase(order.begin() + long(k));
        done = true;
      }
    }
    if (!done) {
      if (frames > kGiveUp) return -1;
      run(1);  // a moving item may uncover another
      continue;
    }
    if (order.empty()) break;
    run(kFramesPerSecond);
    while (!Game<G>::ready(g) && frames < kGiveUp) run(1);
  }
  // Game over: the again button comes 2.6 s after the last hazard.
  for (int i = 0; i < 5 * kFramesPerSecond; ++i) {
    run(1);
    if (findDeep(g, Game<G>::kAgainTag)) return frames;
  }
  return -1;
}

// Whether the game on screen was played out: every item revealed, every hazard found.
template <class G>
bool playedOut(const G& g) {
  return Game<G>::revealed(g).size() == g.drawOrder.size() && g.hazardsFound == g.hazardCount;
}

// The whole way, as a group would play one evening: the app launched as on a device (the
// start-up entry, launch finished, the title), start, then each of the four games in turn
// chosen on the game choice screen, its counts set on the panel, played out, and home again;
// at last the back key. Returns false (with why) when a step did not do what it should.
struct PlayThrough {
  int safe = 14;
  int hazard = 6;
  int frames = 0;  // frames run
  std::string why;
  bool run();
  // The first seed from 1 on whose layouts let every item be reached, with the engine set up
  // afresh (setUpEngine) for each try and left as the successful run left it; 0 when none
  // of the first thousand does.
  uint64_t findPlayableSeed();

 private:
  bool play();
};

}  // namespace bench
