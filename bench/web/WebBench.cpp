// The engine's cost of a frame on the game's busiest moments, compiled to WebAssembly and run
// in the browser: the same scenarios (bench/Scenarios.cpp) and the same measured frame
// (bench::engineFrame) as the native benchmarks, timed with the page's clock. One JSON line a
// scenario on the console: {"bench": name, "ns_per_frame": .., "allocations_per_frame": ..}.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/Scenarios.h"
#include "tools/alloccount/CountingAllocator.h"

namespace {

// Each scenario runs windows of frames until this much measured time has gathered: the
// page's clock is coarse (5 us where the page is cross-origin isolated, 100 us otherwise),
// so a figure is a sum over many frames.
constexpr double kMeasureMs = 1500;

void measure(const bench::FrameScenario& s) {
  bench::setUpEngine();
  double measuredMs = 0;
  long long frames = 0;
  unsigned long long allocations = 0;
  std::string why;
  while (measuredMs < kMeasureMs) {
    const int window = s.prepare(why);
    if (window < 0) {
      std::printf("{\"bench\":\"%s\",\"error\":\"%s\"}\n", s.name.c_str(), why.c_str());
      bench::tearDownEngine();
      return;
    }
    const unsigned long long a0 = alloccount::allocationCount();
    const double t0 = emscripten_get_now();
    for (int i = 0; i < window; ++i) bench::engineFrame();
    measuredMs += emscripten_get_now() - t0;
    allocations += alloccount::allocationCount() - a0;
    frames += window;
  }
  std::printf(
      "{\"bench\":\"%s\",\"frames\":%lld,\"ns_per_frame\":%.0f,\"allocations_per_frame\":%.4f}\n",
      s.name.c_str(), frames, measuredMs * 1e6 / double(frames),
      double(allocations) / double(frames));
  bench::tearDownEngine();
}

}  // namespace

int main() {
  for (const bench::FrameScenario& s : bench::frameScenarios()) measure(s);
  std::printf("{\"bench\":\"done\",\"isolated\":%d}\n",
              EM_ASM_INT({ return self.crossOriginIsolated ? 1 : 0; }));
  return 0;
}
