#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {
class Host;
class Options;
}  // namespace engine

namespace monkey {

// What --monkey EVENTS runs on the launched host (the developer executable's HostSetup): the
// events, then one JSON summary line. Exit status 0 when every invariant held, 1 at the
// first broken one.
int runOnHost(engine::Host& host, const engine::Options& options);

// One input event of the monkey's stream.
struct MonkeyEvent {
  enum class Kind { Tap, Hold, Back, Pause, Wait };
  Kind kind = Kind::Wait;
  engine::Vec2 at;         // tap and hold: where the touch begins
  engine::Vec2 releaseAt;  // hold: where it ends (moved there before the release)
  int frames = 0;          // hold, pause and wait: frames run meanwhile
  const char* aim = "";    // what the touch was aimed at: "button", "item" or "anywhere"
  int tag = -1;            // the aimed button's or item's tag
};

// A seeded, reproducible stream of events that looks at the running scene to aim a good
// share of its touches at the enabled buttons and the items on screen now.
class EventSource {
 public:
  explicit EventSource(uint64_t seed);
  void next(MonkeyEvent& event);

  // Uniform draws from the monkey's own generator, which is separate from the game's so
  // that the monkey's choices never shift the game's placements and draw orders.
  uint32_t nextInt();
  double unit() { return double(nextInt()) / 4294967296.0; }
  int below(int bound) { return int(unit() * bound); }

 private:
  struct Target {
    engine::Vec2 at;
    engine::Rect box;  // buttons: the picture's box in window coordinates
    double weight;
    const char* aim;
    int tag;
  };
  void collectTargets();
  int waitFrames();

  uint64_t state_;
  std::vector<Target> targets_;
};

// A script line for the event (the command line's script grammar), for the report.
std::string describe(const MonkeyEvent& e);

}  // namespace monkey
