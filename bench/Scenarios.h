#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

// The busiest moments of the game's screens, for measuring frames. prepare() brings the
// running engine (set up by setUpEngine) to the first frame of a window in which the moment
// lasts and returns how many frames the window holds; called again, it prepares the next
// window. On failure it returns -1 and says why.
struct FrameScenario {
  std::string name;
  std::function<int(std::string& why)> prepare;
};

std::vector<FrameScenario> frameScenarios();

}  // namespace bench
