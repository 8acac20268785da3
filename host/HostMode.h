#pragma once

namespace engine {

class Host;
class Options;

// A way of running the launched app other than a script or a window, brought by a tool that
// is linked into the executable: the monkey registers the one behind --monkey. The engine
// knows no such tool by name; it only looks up what was registered. Registration happens
// during static initialisation, so the slot is a function-local static.
using HostModeRun = int (*)(Host& host, const Options& options);

inline HostModeRun& monkeyModeSlot() {
  static HostModeRun run = nullptr;
  return run;
}
inline void registerMonkeyMode(HostModeRun run) {
  monkeyModeSlot() = run;
}
// The registered runner, or null when the executable was linked without one.
inline HostModeRun monkeyMode() {
  return monkeyModeSlot();
}

}  // namespace engine
