#pragma once

#include <cstdint>
#include <vector>

#include "engine/Action.h"
#include "engine/Node.h"

namespace engine {

// Runs the actions of all nodes, once per frame, in the order they were started. A node
// that has actions is kept alive until they end or are stopped.
class ActionManager {
 public:
  ActionManager();
  ~ActionManager();

  // Starts the action on the target now; a paused target's actions wait for resumeTarget.
  void addAction(const Ref<Action>& action, Node* target, bool paused);
  void removeAction(Action* action);
  void removeAllActionsFromTarget(Node* target);
  void removeAll();
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  size_t numberOfRunningActionsInTarget(const Node* target) const;
  // Of those, the ones that end by themselves (all but an endless repeat).
  size_t endingActionsInTarget(const Node* target) const;
  size_t totalActions() const;

  void update(float dt);

 private:
  struct Element {
    Ref<Node> target;
    std::vector<Ref<Action>> actions;
    bool paused = false;
  };
  Element* find(const Node* target);
  const Element* find(const Node* target) const;
  void compact();

  static constexpr size_t kMaxSpareLists = 64;
  std::vector<Element> elements_;
  std::vector<std::vector<Ref<Action>>> spare_;
  uint64_t pass_ = 0;
  bool updating_ = false;
};

}  // namespace engine
