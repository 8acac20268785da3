// Frame times in a real window: the busiest moments of each screen (bench/Scenarios.cpp)
// advanced, flattened and drawn by the desktop backend, one frame after another, each timed
// from the start of its update to the return of its buffer swap. Run it under Xvfb with the
// software renderer for the figures in docs/PERFORMANCE.md (bench/desktop_figures.sh).
//
//   desktop_frames [--frames N] [--screen WxH] [--only NAME]
//
// Prints one line per scenario: frames measured, median, 99th percentile and the slowest
// frame in milliseconds, and the heap allocations per frame (the driver's included).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Scenarios.h"
#include "engine/DrawList.h"
#include "engine/SceneManager.h"
#include "engine/platform/desktop/DesktopPlatform.h"
#include "tools/alloccount/CountingAllocator.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  int screenW = 540, screenH = 960;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--frames") && more) {
      frames = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--screen") && more &&
               std::sscanf(argv[i + 1], "%dx%d", &screenW, &screenH) == 2) {
      ++i;
    } else if (!std::strcmp(argv[i], "--only") && more) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--frames N] [--screen WxH] [--only NAME]\n", argv[0]);
      return 2;
    }
  }

  bench::setUpEngine(1, screenW, screenH, true);
  engine::Runner& runner = bench::runner();
  runner.setPlatform(engine::createDesktopPlatform());
  engine::PlatformConfig config;
  config.screenWidth = screenW;
  config.screenHeight = screenH;
  if (!runner.openPlatform(config)) {
    std::fprintf(stderr, "the desktop platform could not be opened (no display?)\n");
    return 1;
  }

  // The driver sets the window's buffers up over its first swaps: not a frame of the game.
  for (int i = 0; i < 3; ++i) runner.present();

  std::printf("%-18s %7s %9s %9s %9s %12s\n", "scenario", "frames", "median_ms", "p99_ms", "max_ms",
              "allocs/frame");
  int status = 0;
  for (const bench::FrameScenario& s : bench::frameScenarios()) {
    if (!only.empty() && s.name != only) continue;
    bench::setUpEngine(1, screenW, screenH, true);
    std::vector<double> times;
    times.reserve(size_t(frames));
    uint64_t allocations = 0;
    std::string why;
    while (int(times.size()) < frames) {
      const int window = s.prepare(why);
      if (window < 0) break;
      // Pictures new to this window are uploaded (and settled in the driver) by two
      // untimed presents first: the figure is of frames in the middle of the moment, not of
      // a screen's first frame.
      for (int i = 0; i < 2; ++i) runner.present();
      // Events are drained so the window stays responsive; none of them is input here.
      runner.pollQuit();
      for (int k = 0; k < window && int(times.size()) < frames; ++k) {
        const uint64_t before = alloccount::allocationCount();
        const Clock::time_point t0 = Clock::now();
        runner.stepFixed();
        runner.present();
        const Clock::time_point t1 = Clock::now();
        allocations += alloccount::allocationCount() - before;
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        runner.pollQuit();
      }
    }
    if (times.empty()) {
      std::printf("%-18s failed: %s\n", s.name.c_str(), why.c_str());
      status = 1;
      continue;
    }
    std::printf("%-18s %7zu %9.3f %9.3f %9.3f %12.2f\n", s.name.c_str(), times.size(),
                percentile(times, 0.5), percentile(times, 0.99),
                *std::max_element(times.begin(), times.end()),
                double(allocations) / double(times.size()));
    std::fflush(stdout);
  }
  bench::tearDownEngine();
  return status;
}
