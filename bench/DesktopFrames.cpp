// Frame times in a real window: the busiest moments of each screen (bench/Scenarios.cpp)
// advanced, flattened and drawn by the desktop backend, one frame after another, each timed
// from the start of its update to the return of its buffer swap. Run it under Xvfb with the
// software renderer for the figures in docs/PERFORMANCE.md (bench/desktop_figures.sh).
//
//   desktop_frames [--frames N] [--rounds R] [--screen WxH] [--only NAME]
//
// Every scenario is measured for N frames, and the whole set R times over, one scenario after
// another, so that a machine whose speed drifts slows them all alike. Prints one line per
// scenario over all its rounds: frames measured, median, 99th percentile and the slowest
// frame in milliseconds of wall time, the median of the main thread's CPU time, each median
// as a multiple of the background-only frame's (the floor of any screen), and the heap
// allocations per frame (the driver's included). With Mesa's llvmpipe and LP_NUM_THREADS=0
// the rasteriser runs on the main thread, so its CPU time is all of a frame's drawing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What one scenario gathered over all its rounds.
struct Measured {
  std::vector<double> wall, cpu;
  uint64_t allocations = 0;
  std::string failure;
};

// One frame as the game makes it. Kept out of line so that an instruction count can be
// limited to it: valgrind --tool=callgrind --toggle-collect='*measuredFrame*'.
__attribute__((noinline)) void measuredFrame(engine::Runner& runner) {
  runner.stepFixed();
  runner.present();
}

// N frames of one scenario, preparing its windows as they are used up.
void measure(const bench::FrameScenario& s, int frames, int screenW, int screenH,
             engine::Runner& runner, Measured& m) {
  bench::setUpEngine(1, screenW, screenH, true);
  int taken = 0;
  while (taken < frames) {
    const int window = s.prepare(m.failure);
    if (window < 0) return;
    // Pictures new to this window are uploaded (and settled in the driver) by two
    // untimed presents first: the figure is of frames in the middle of the moment, not of
    // a screen's first frame.
    for (int i = 0; i < 2; ++i) runner.present();
    // Events are drained so the window stays responsive; none of them is input here.
    runner.pollQuit();
    for (int k = 0; k < window && taken < frames; ++k, ++taken) {
      const uint64_t before = alloccount::allocationCount();
      const double c0 = threadCpuMs();
      const Clock::time_point t0 = Clock::now();
      measuredFrame(runner);
      const Clock::time_point t1 = Clock::now();
      const double c1 = threadCpuMs();
      m.allocations += alloccount::allocationCount() - before;
      m.wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      m.cpu.push_back(c1 - c0);
      runner.pollQuit();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  int rounds = 1;
  int screenW = 540, screenH = 960;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--frames") && more) {
      frames = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--rounds") && more) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--screen") && more &&
               std::sscanf(argv[i + 1], "%dx%d", &screenW, &screenH) == 2) {
      ++i;
    } else if (!std::strcmp(argv[i], "--only") && more) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--frames N] [--rounds R] [--screen WxH] [--only NAME]\n",
                   argv[0]);
      return 2;
    }
  }

  bench::setUpEngine(1, screenW, screenH, true);
  engine::Runner& runner = bench::runner();
  runner.setPlatform(engine::createDesktopPlatform());
  engine::PlatformConfig config;
  config.screenWidth = screenW;
  config.screenHeight = screenH;
  config.design = engine::SceneManager::instance().winSize();
  if (!runner.openPlatform(config)) {
    std::fprintf(stderr, "the desktop platform could not be opened (no display?)\n");
    return 1;
  }

  // The driver sets the window's buffers up over its first swaps: not a frame of the game.
  for (int i = 0; i < 3; ++i) runner.present();

  const std::vector<bench::FrameScenario> scenarios = bench::frameScenarios();
  std::vector<Measured> measured(scenarios.size());
  for (int r = 0; r < rounds; ++r) {
    for (size_t i = 0; i < scenarios.size(); ++i) {
      const bench::FrameScenario& s = scenarios[i];
      const bool floor = s.name == "BackgroundOnly";
      if (!only.empty() && s.name != only && !floor) continue;
      if (measured[i].failure.empty()) measure(s, frames, screenW, screenH, runner, measured[i]);
    }
  }

  double floorWall = 0, floorCpu = 0;
  for (size_t i = 0; i < scenarios.size(); ++i) {
    if (scenarios[i].name != "BackgroundOnly" || measured[i].wall.empty()) continue;
    floorWall = percentile(measured[i].wall, 0.5);
    floorCpu = percentile(measured[i].cpu, 0.5);
  }
  engine::SceneManager& sm = engine::SceneManager::instance();
  std::printf("screen %dx%d, content scale %.2f, pictures at %dx\n", screenW, screenH,
              double(sm.contentScale()), sm.textureCache().density());
  std::printf("%-18s %7s %9s %9s %9s %9s %6s %6s %12s\n", "scenario", "frames", "median_ms",
              "p99_ms", "max_ms", "cpu_ms", "x_bg", "cpu_x", "allocs/frame");
  int status = 0;
  for (size_t i = 0; i < scenarios.size(); ++i) {
    const Measured& m = measured[i];
    const std::string& name = scenarios[i].name;
    if (!only.empty() && name != only && name != "BackgroundOnly") continue;
    if (!m.failure.empty() || m.wall.empty()) {
      std::printf("%-18s failed: %s\n", name.c_str(), m.failure.c_str());
      status = 1;
      continue;
    }
    const double wall = percentile(m.wall, 0.5), cpu = percentile(m.cpu, 0.5);
    std::printf("%-18s %7zu %9.3f %9.3f %9.3f %9.3f %6.2f %6.2f %12.2f\n", name.c_str(),
                m.wall.size(), wall, percentile(m.wall, 0.99),
                *std::max_element(m.wall.begin(), m.wall.end()), cpu,
                floorWall > 0 ? wall / floorWall : 0.0, floorCpu > 0 ? cpu / floorCpu : 0.0,
                double(m.allocations) / double(m.wall.size()));
  }
  std::fflush(stdout);
  bench::tearDownEngine();
  return status;
}
