#include "bench/FrameWindows.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "bench/BenchSupport.h"
#include "engine/SceneManager.h"
#include "tools/alloccount/CountingAllocator.h"

namespace bench {

using namespace engine;

void runFrameWindows(benchmark::State& state, const std::function<int(std::string&)>& scenario) {
  std::string why;
  auto prepare = [&] { return scenario(why); };
  ActionManager& actions = SceneManager::instance().actionManager();
  const DrawList& list = runner().drawList();
  int left = prepare();
  if (left < 0) {
    state.SkipWithError(why.c_str());
    return;
  }
  // Sample the scenario's size part-way into its first window, once it is in full swing.
  const int sampleAfter = std::min(left / 2, 30);
  // Grow the kept storage to this screen first, as the first frames on a device would.
  runner().present();
  uint64_t allocations = 0;
  int64_t frames = 0;
  double quads = 0, running = 0;
  bool sampled = false;
  for (auto _ : state) {
    if (left <= 0) {
      state.PauseTiming();
      left = prepare();
      if (left < 0) {
        // A skipped benchmark's clock stays stopped; its loop ends here.
        state.SkipWithError(why.c_str());
        break;
      }
      state.ResumeTiming();
    }
    const uint64_t before = alloccount::allocationCount();
    engineFrame();
    allocations += alloccount::allocationCount() - before;
    ++frames;
    --left;
    if (!sampled && frames >= sampleAfter) {
      sampled = true;
      quads = double(list.quadCount());
      running = double(actions.totalActions());
    }
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(frames ? double(allocations) / double(frames) : 0.0);
  state.counters["quads"] = quads;
  state.counters["actions"] = running;
}

}  // namespace bench
