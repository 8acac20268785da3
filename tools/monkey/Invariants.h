#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "tools/monkey/Fields.h"
#include "tools/monkey/Reach.h"

namespace engine {
class Layer;
class Node;
class Scene;
}  // namespace engine

struct GameInfo;

namespace monkey {

// Bounds that hold on every screen whatever was pressed: well above what long runs reach
// (docs/robustness.md), yet low enough that a screen that grows press by press passes them
// within one game.
struct Limits {
  size_t nodes = 160;     // in the running scene and the one being left, together
  size_t listeners = 16;  // registered with the event dispatcher
  size_t actions = 120;   // running in the action manager
  size_t timers = 8;      // scheduled callbacks
  // A frame's update that takes this long in wall clock and thread CPU time both is a hang:
  // a second, the scale at which a phone calls an app unresponsive, far above what a loaded
  // machine or a sanitizer adds to a frame. How slow the frames were is reported, not judged.
  double hangMs = 1000;
};

// What a frame cost, as measured around the scene manager's frame.
struct FrameCost {
  double wallMs = 0;
  double cpuMs = 0;
};

// The invariants the monkey checks after every event. Each check that holds adds one to
// checksPassed(); the first that fails fills `why` and makes check() return false.
class Invariants {
 public:
  explicit Invariants(const Limits& limits) : limits_(limits) {}

  // worst: the costliest frame run since the last check.
  bool check(const FrameCost& worst, std::string& why);

  // A tap is about to land at this window point: from the screen as it stands, the next
  // check knows which item, if any, the tap must reveal, and holds the game to it.
  void beforeTap(engine::Vec2 at);

  uint64_t checksPassed() const { return checks_; }
  // Class names of the screens reached (the count panel's GameLayer included), in the order
  // first reached, and games played to game over by class name.
  const std::vector<std::string>& screens() const { return screens_; }
  const std::map<std::string, uint64_t>& gameOvers() const { return gameOvers_; }
  // Screens built and run, by class name.
  const std::map<std::string, uint64_t>& visits() const { return visits_; }
  // A scene change or a new launch: the next screen checked is a new one, even if it was
  // built where the last one was.
  void screenChanged() { screen_ = nullptr; }
  const Limits& limits() const { return limits_; }
  // The largest counts seen so far (hangMs unused).
  const Limits& peaks() const { return peak_; }

 private:
  bool checkShared(std::string& why);
  bool checkGame(const engine::Layer& layer, std::string& why);
  bool checkBounds(std::string& why);
  // Whether some sequence of touches from here still finds every hazard the game needs.
  bool checkCanEnd(const engine::Layer& layer, const GameInfo& rules, int safe, int hazard,
                   const std::vector<int>& order, const std::vector<int>& revealed,
                   std::string& why);
  void noteScreen(const char* className);
  bool pass() {
    ++checks_;
    return true;
  }

  Limits limits_;
  Limits peak_{0, 0, 0, 0, 0};
  uint64_t checks_ = 0;
  FieldCapture shared_;
  FieldCapture fields_;
  std::vector<char> seen_;
  TouchField field_;
  std::vector<char> reach_;
  // The tap announced by beforeTap, until the next check.
  struct ExpectedTap {
    const engine::Layer* screen = nullptr;  // none: nothing expected
    size_t revealedBefore = 0;
    int item = -1;  // the item it reveals, or -1 for none
    engine::Vec2 at;
  };
  ExpectedTap expectedTap_;
  ExpectedTap tap_;  // the one this check holds the game to
  bool checkTap(const engine::Layer& layer, const std::vector<int>& revealed, std::string& why);
  bool haveShared_ = false;
  int sharedSafe_ = 0, sharedHazard_ = 0;
  // The screen layer checked last, and what it showed then.
  const engine::Layer* screen_ = nullptr;
  int lastHazardsFound_ = 0;
  bool gameOverSeen_ = false;
  std::vector<std::string> screens_;
  std::map<std::string, uint64_t> gameOvers_;
  std::map<std::string, uint64_t> visits_;
};

// Nodes in a subtree, the root included.
size_t countNodes(const engine::Node& node);

}  // namespace monkey
