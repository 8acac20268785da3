// Engine cost of a frame on the game's busiest screens, and whole games simulated headless.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchSupport.h"
#include "bench/FrameWindows.h"
#include "bench/GamePlay.h"
#include "bench/Scenarios.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"

namespace {

using namespace engine;
using bench::Game;
using bench::kFramesPerSecond;
using bench::newGame;
using bench::runningGame;

// Layouts are drawn at random; a whole game needs every item reachable, and tries seeds in
// turn, giving up (failing the benchmark) after this many.
constexpr uint64_t kMaxSeeds = 1000;

// --- Frame benchmarks on the busiest moments of each screen (bench/Scenarios.cpp) ---------

void frameBenchmark(benchmark::State& state, const bench::FrameScenario& scenario) {
  bench::setUpEngine();
  bench::runFrameWindows(state, scenario.prepare);
  bench::tearDownEngine();
}

const bool registered = [] {
  for (const bench::FrameScenario& s : bench::frameScenarios())
    benchmark::RegisterBenchmark(("BM_Frame_" + s.name).c_str(), frameBenchmark, s);
  return true;
}();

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
// realtime_x is simulated seconds per second of CPU time; in_use_peak_bytes the most that
// the pictures drawn at one time (at any tap) amounted to.
void BM_PlayThroughAllGames(benchmark::State& state) {
  int64_t frames = 0;
  double textureBytes = 0, textures = 0, inUse = 0;
  const uint64_t seed = bench::PlayThrough().findPlayableSeed();
  if (!seed) state.SkipWithError("no seed lets every item of the four games be reached");
  for (auto _ : state) {
    bench::setUpEngine(seed);
    bench::resetPeakTexturesInUse();
    bench::PlayThrough p;
    if (!p.run()) {
      state.SkipWithError(p.why.c_str());
      break;
    }
    frames += p.frames;
    TextureCache& cache = SceneManager::instance().textureCache();
    textureBytes = double(cache.byteSize());
    textures = double(cache.count());
    inUse = double(bench::peakTexturesInUseBytes());
  }
  state.counters["realtime_x"] =
      benchmark::Counter(double(frames) / kFramesPerSecond, benchmark::Counter::kIsRate);
  state.counters["texture_bytes"] = textureBytes;
  state.counters["textures"] = textures;
  state.counters["in_use_peak_bytes"] = inUse;
  bench::tearDownEngine();
}
BENCHMARK(BM_PlayThroughAllGames)->Unit(benchmark::kMillisecond);

}  // namespace
