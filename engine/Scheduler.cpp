#include "engine/Scheduler.h"

#include <algorithm>
#include <cstring>

#include "engine/Action.h"
#include "engine/Node.h"

namespace engine {

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::schedule(Node* target, const char* key, std::function<void(float)> callback,
                         float interval) {
  if (!target || !key) return;
  for (auto& t : timers_) {
    // Scheduling the same callback again only changes its interval.
    if (!t.removed && t.target == target && std::strcmp(t.key, key) == 0) {
      t.interval = interval;
      t.callback = std::move(callback);
      return;
    }
  }
  Timer t;
  t.target = target;
  t.key = key;
  t.callback = std::move(callback);
  t.interval = std::max(0.0f, interval);
  timers_.push_back(std::move(t));
}

void Scheduler::unschedule(Node* target, const char* key) {
  for (auto& t : timers_)
    if (t.target == target && std::strcmp(t.key, key) == 0) t.removed = true;
  compact();
}

void Scheduler::unscheduleAll(Node* target) {
  for (auto& t : timers_)
    if (t.target == target) t.removed = true;
  paused_.erase(std::remove(paused_.begin(), paused_.end(), target), paused_.end());
  compact();
}

void Scheduler::unscheduleAll() {
  for (auto& t : timers_) t.removed = true;
  paused_.clear();
  compact();
}

void Scheduler::pauseTarget(Node* target) {
  if (!isTargetPaused(target)) paused_.push_back(target);
}

void Scheduler::resumeTarget(Node* target) {
  paused_.erase(std::remove(paused_.begin(), paused_.end(), target), paused_.end());
}

bool Scheduler::isTargetPaused(const Node* target) const {
  return std::find(paused_.begin(), paused_.end(), target) != paused_.end();
}

size_t Scheduler::timerCount() const {
  size_t n = 0;
  for (const auto& t : timers_) n += t.removed ? 0 : 1;
  return n;
}

bool Scheduler::anyCounting() const {
  for (const auto& t : timers_)
    if (!t.removed && t.target->isRunning() && !isTargetPaused(t.target)) return true;
  return false;
}

void Scheduler::compact() {
  if (updating_) return;
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.removed; }),
      timers_.end());
}

void Scheduler::update(float dt) {
  updating_ = true;
  const size_t n = timers_.size();  // timers added by a callback start counting next frame
  for (size_t i = 0; i < n; ++i) {
    Timer& t = timers_[i];
    if (t.removed || !t.target->isRunning() || isTargetPaused(t.target)) continue;
    t.elapsed += double(dt);
    if (t.elapsed + IntervalAction::kTimeEpsilon < double(t.interval)) continue;
    t.elapsed -= double(t.interval);
    if (t.elapsed < 0) t.elapsed = 0;
    // The callback is taken out of its slot while it runs: it may schedule more timers and
    // move the vector, or unschedule itself. Swapping, not copying, keeps a steady frame
    // free of heap allocation whatever the callback holds.
    std::function<void(float)> fn;
    fn.swap(timers_[i].callback);
    const float interval = timers_[i].interval;
    if (fn) fn(interval);
    // Put it back unless it was unscheduled, or scheduled again with a new callback.
    Timer& after = timers_[i];
    if (!after.removed && !after.callback) after.callback.swap(fn);
  }
  updating_ = false;
  compact();
}

}  // namespace engine
