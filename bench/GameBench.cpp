// Engine cost of a frame on the game's busiest screens, and whole games simulated headless.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FrameWindows.h"
#include "bench/GamePlay.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "minigames/Shake.h"
#include "screens/GameScene.h"
#include "screens/HelloWorld.h"

namespace {

using namespace engine;
using bench::Game;
using bench::kBannerFrames;
using bench::kFramesPerSecond;
using bench::newGame;
using bench::reveal;
using bench::runningGame;
using bench::show;

// Layouts are drawn at random; a scenario that needs every item reachable tries seeds in
// turn, and gives up (failing the benchmark) after this many.
constexpr uint64_t kMaxSeeds = 1000;

// --- Frame benchmarks on the busiest moments of each screen ----------------------------------

// The title while both words fall (its first two seconds; still after that).
void BM_Frame_Title(benchmark::State& state) {
  bench::setUpEngine();
  bench::runFrameWindows(state, [] {
    show(HelloWorld::createScene());
    return 2 * kFramesPerSecond - 1;
  });
  bench::tearDownEngine();
}
BENCHMARK(BM_Frame_Title);

// The count setup panel during its one-second elastic zoom over the dimmed choice screen.
void BM_Frame_PanelZoom(benchmark::State& state) {
  bench::setUpEngine();
  bench::setCounts(0, 0, 1);
  bench::runFrameWindows(state, [&state] {
    show(GameScene::createScene());
    Node* menu = bench::screenLayer()->getChildByTag(GameScene::kGameMenuTag);
    Node* eggs = menu ? menu->getChildByTag(0) : nullptr;
    if (!eggs) {
      state.SkipWithError("no egg button on the game choice screen");
      return INT_MAX;
    }
    bench::tap(bench::worldCentre(*eggs));
    // The zoom runs from the next frame on, for one second.
    return kFramesPerSecond;
  });
  bench::tearDownEngine();
}
BENCHMARK(BM_Frame_PanelZoom);

// The egg game with 20 eggs opened at once, 20 birds flying off and the screen shaking (the
// shake a hazard egg runs, started beside them): the one second in which all of it moves.
void BM_Frame_Egg20BirdsShake(benchmark::State& state) {
  bench::setUpEngine();
  uint64_t seed = 1;
  bench::runFrameWindows(state, [&] {
    for (;; ++seed) {
      if (seed > kMaxSeeds) {
        state.SkipWithError("no layout with every item reachable");
        return INT_MAX;
      }
      EggScene* g = newGame<EggScene>(seed, 20, 0);
      bench::step(kBannerFrames);
      for (int i = 19; i >= 0; --i) reveal(*g, i);
      if (g->openedEggs.size() == 20) {
        g->runAction(Shake::actionWithDuration(1, 2));
        break;
      }
      // Some eggs were covered whole by later ones: another layout.
    }
    return kFramesPerSecond;
  });
  bench::tearDownEngine();
}
BENCHMARK(BM_Frame_Egg20BirdsShake);

// The balloon game mid-throw: the dart in flight to a balloon while the screen still shakes
// from the hazard before (every balloon a hazard, so each flight after the first has one).
// Measured: the flight, from the frame after the touch until the burst.
void BM_Frame_BalloonMidThrow(benchmark::State& state) {
  bench::setUpEngine();
  uint64_t seed = 1;
  BalloonScene* g = nullptr;
  int next = -1;
  bench::runFrameWindows(state, [&] {
    for (;;) {
      if (!g || next < 0) {
        if (++seed > kMaxSeeds) {
          state.SkipWithError("no layout with every balloon reachable");
          return INT_MAX;
        }
        g = newGame<BalloonScene>(seed, 0, 20);
        bench::step(kBannerFrames);
        next = 19;
      }
      // Let the throw before end: the new dart stands and touches act again.
      for (int i = 0; g->playState != 1 && i < kFramesPerSecond; ++i) bench::step(1);
      if (g->playState == 1 && reveal(*g, next--)) break;
      g = nullptr;
    }
    // The burst comes 0.5 s after the touch, in the 30th frame.
    return kFramesPerSecond / 2 - 1;
  });
  bench::tearDownEngine();
}
BENCHMARK(BM_Frame_BalloonMidThrow);

// The radish game with all 20 radishes pulled at once, the last a hazard: 20 rising
// radishes, both skies scrolling, the shake, the front sky hidden, game over falling in.
void BM_Frame_Radish20Pulled(benchmark::State& state) {
  bench::setUpEngine();
  uint64_t seed = 1;
  bench::runFrameWindows(state, [&] {
    for (;; ++seed) {
      if (seed > kMaxSeeds) {
        state.SkipWithError("no layout with every item reachable");
        return INT_MAX;
      }
      RadishScene* g = newGame<RadishScene>(seed, 19, 1);
      bench::step(kBannerFrames);
      std::vector<int> order(20);
      for (int i = 0; i < 20; ++i) order[size_t(i)] = i;
      // Safe radishes first, highest index first, so that the hazard comes last.
      std::sort(order.begin(), order.end(), [g](int a, int b) {
        const bool ha = g->drawOrder[size_t(a)] > g->safeCount;
        const bool hb = g->drawOrder[size_t(b)] > g->safeCount;
        return ha != hb ? hb : a > b;
      });
      for (int i : order) reveal(*g, i);
      if (g->pulledRadishes.size() == 20) break;
    }
    return kFramesPerSecond;
  });
  bench::tearDownEngine();
}
BENCHMARK(BM_Frame_Radish20Pulled);

// The dog game just after a hazard bone: the bone spins and flies off, the dog's head and
// nose changed, the screen shaking, beside ten bones being fetched by cats.
void BM_Frame_DogHazard(benchmark::State& state) {
  bench::setUpEngine();
  uint64_t seed = 1;
  bench::runFrameWindows(state, [&] {
    for (;; ++seed) {
      if (seed > kMaxSeeds) {
        state.SkipWithError("no layout with every item reachable");
        return INT_MAX;
      }
      DogScene* g = newGame<DogScene>(seed, 10, 10);
      bench::step(kBannerFrames);
      int safe = 0, hazard = -1;
      for (int i = 19; i >= 0 && (safe < 10 || hazard < 0); --i) {
        const bool isHazard = g->drawOrder[size_t(i)] > g->safeCount;
        if (isHazard && hazard < 0 && reveal(*g, i))
          hazard = i;
        else if (!isHazard && safe < 10 && reveal(*g, i))
          ++safe;
      }
      if (hazard >= 0) break;
    }
    return kFramesPerSecond;
  });
  bench::tearDownEngine();
}
BENCHMARK(BM_Frame_DogHazard);

// The dog game while nobody touches: the head tilts and the nose swells every 2.4 s, started
// afresh by the screen's scheduled callback. Windows of whole 2.4 s cycles.
void BM_Frame_DogIdle(benchmark::State& state) {
  bench::setUpEngine();
  bench::runFrameWindows(state, [] {
    newGame<DogScene>(1, 10, 10);
    bench::step(kBannerFrames);
    return 10 * 144;
  });
  bench::tearDownEngine();
}
BENCHMARK(BM_Frame_DogIdle);

// --- Whole games -------------------------------------------------------------------------

// A seed whose layout lets every item be reached, found by playing games untimed.
template <class G>
uint64_t playableSeed(int safe, int hazard) {
  for (uint64_t seed = 1; seed < kMaxSeeds; ++seed) {
    G* g = newGame<G>(seed, safe, hazard);
    if (g && bench::playOut(*g) >= 0 && bench::playedOut(*g)) return seed;
  }
  return 0;
}

// One game after another, as players who press again each time: the again button builds
// the next screen, which fades in; its banners pass; the 20 items are revealed one a second,
// six of them hazards, the last one last; game over falls in and the again button appears.
// realtime_x: simulated seconds per second of CPU time.
template <class G>
void BM_WholeGame(benchmark::State& state) {
  constexpr int kSafe = 14, kHazard = 6;
  bench::setUpEngine();
  const uint64_t seed = playableSeed<G>(kSafe, kHazard);
  if (!seed) {
    state.SkipWithError("no playable layout found");
    bench::tearDownEngine();
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    G* shown = runningGame<G>();
    Node* again = shown ? bench::findDeep(*shown, Game<G>::kAgainTag) : nullptr;
    if (!again) {
      state.SkipWithError("no again button");
      break;
    }
    seedRandom(seed);  // the new screen is built inside the press
    bench::tap(bench::worldCentre(*again));
    // The replacement takes effect in the next frame; until then the old screen runs.
    bench::step(1);
    G* g = runningGame<G>();
    if (!g || g == shown) {
      state.SkipWithError("again did not start a new game");
      break;
    }
    const int played = bench::playOut(*g);
    if (played < 0 || !bench::playedOut(*g)) {
      state.SkipWithError("the game was not played out");
      break;
    }
    frames += 1 + played;
  }
  const double simulated = double(frames) / kFramesPerSecond;
  state.counters["realtime_x"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["sim_s_per_game"] =
      state.iterations() ? simulated / double(state.iterations()) : 0.0;
  state.SetLabel(Game<G>::kName);
  bench::tearDownEngine();
}
BENCHMARK_TEMPLATE(BM_WholeGame, EggScene)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_WholeGame, RadishScene)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_WholeGame, DogScene)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_WholeGame, BalloonScene)->Unit(benchmark::kMicrosecond);

// The whole way through, from a cold start: the app launched as on a device, the title,
// each of the four games chosen, its counts set, played out and left for home, and the back
// key; every picture decoded afresh (the texture cache starts empty). texture_bytes is what
// the cache holds at the end (every picture the run showed, as a renderer would upload it);
// realtime_x is simulated seconds per second of CPU time.
void BM_PlayThroughAllGames(benchmark::State& state) {
  int64_t frames = 0;
  double textureBytes = 0, textures = 0;
  const uint64_t seed = bench::PlayThrough().findPlayableSeed();
  if (!seed) state.SkipWithError("no seed lets every item of the four games be reached");
  for (auto _ : state) {
    bench::setUpEngine(seed);
    bench::PlayThrough p;
    if (!p.run()) {
      state.SkipWithError(p.why.c_str());
      break;
    }
    frames += p.frames;
    TextureCache& cache = SceneManager::instance().textureCache();
    textureBytes = double(cache.byteSize());
    textures = double(cache.count());
  }
  state.counters["realtime_x"] =
      benchmark::Counter(double(frames) / kFramesPerSecond, benchmark::Counter::kIsRate);
  state.counters["texture_bytes"] = textureBytes;
  state.counters["textures"] = textures;
  bench::tearDownEngine();
}
BENCHMARK(BM_PlayThroughAllGames)->Unit(benchmark::kMillisecond);

}  // namespace
