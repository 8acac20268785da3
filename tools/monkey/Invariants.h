#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/monkey/Fields.h"

namespace engine {
class Layer;
class Node;
class Scene;
}  // namespace engine

namespace monkey {

// Bounds that hold on every screen whatever was pressed. They are far above what any screen
// needs (the largest game screen has well under a hundred nodes) and far below what a
// screen that grows press by press reaches within a few thousand events.
struct Limits {
  size_t nodes = 400;     // in the running scene and the one being left, together
  size_t listeners = 64;  // registered with the event dispatcher
  size_t actions = 400;   // running in the action manager
  size_t timers = 16;     // scheduled callbacks
  double frameMs = 5;     // one frame's update, wall clock and thread CPU time both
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

  uint64_t checksPassed() const { return checks_; }
  // Class names of the screens reached (the count panel's GameLayer included), in the order
  // first reached, and games played to game over by class name.
  const std::vector<std::string>& screens() const { return screens_; }
  const std::map<std::string, uint64_t>& gameOvers() const { return gameOvers_; }
  // The app was started afresh (after it ended): the next screen is a new one.
  void relaunched() { screen_ = nullptr; }

 private:
  bool checkShared(std::string& why);
  bool checkGame(const engine::Layer& layer, std::string& why);
  bool checkBounds(std::string& why);
  void noteScreen(const char* className);
  bool pass() {
    ++checks_;
    return true;
  }

  Limits limits_;
  uint64_t checks_ = 0;
  FieldCapture shared_;
  FieldCapture fields_;
  std::vector<char> seen_;
  bool haveShared_ = false;
  int sharedSafe_ = 0, sharedHazard_ = 0;
  // The screen layer checked last, and what it showed then.
  const engine::Layer* screen_ = nullptr;
  int lastHazardsFound_ = 0;
  bool gameOverSeen_ = false;
  std::vector<std::string> screens_;
  std::map<std::string, uint64_t> gameOvers_;
};

// Nodes in a subtree, the root included.
size_t countNodes(const engine::Node& node);

}  // namespace monkey
