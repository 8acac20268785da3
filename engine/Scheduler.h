#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Node;

// Callbacks scheduled on nodes at a fixed interval, repeating without end and with no
// initial delay. A callback counts time only while its node runs and is not paused; a
// paused interval holds its count and goes on from there when resumed.
class Scheduler {
 public:
  Scheduler();
  ~Scheduler();

  void schedule(Node* target, const char* key, std::function<void(float)> callback, float interval);
  void unschedule(Node* target, const char* key);
  void unscheduleAll(Node* target);
  void unscheduleAll();
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  bool isTargetPaused(const Node* target) const;
  size_t timerCount() const;
  // Whether a callback counts time now (scheduled on a running node that is not paused).
  bool anyCounting() const;

  void update(float dt);

 private:
  struct Timer {
    Node* target = nullptr;
    const char* key = "";
    std::function<void(float)> callback;
    float interval = 0;
    double elapsed = 0;
    bool removed = false;
  };
  void compact();

  std::vector<Timer> timers_;
  std::vector<const Node*> paused_;
  bool updating_ = false;
};

}  // namespace engine
