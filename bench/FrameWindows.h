#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

// A frame benchmark over a window of frames. prepare(why) sets the scenario up to the first
// frame of its window and returns how many frames the window lasts (-1 and why when it
// cannot, which fails the benchmark); each benchmark iteration
// is one measured frame; when a window is used up the scenario is prepared again with the
// clock stopped. Reports the counters allocations_per_frame (heap allocations made inside
// measured frames, per frame), quads (draw-list size) and actions (actions running) as seen
// part-way into the first window.
void runFrameWindows(benchmark::State& state, const std::function<int(std::string& why)>& prepare);

}  // namespace bench
