#pragma once

#include <cstdint>

#include "engine/Ref.h"

namespace engine {

class Node;

// A timed change of a node, advanced once per frame by the action manager.
class Action : public RefCounted {
 public:
  ~Action() override;

  // Called when the action is run on a node.
  virtual void startWithTarget(Node* target) { target_ = target; }
  // Called when the action ends or is stopped; the action lets go of its target.
  virtual void stop() { target_ = nullptr; }
  // Advances the action by dt seconds of frame time.
  virtual void step(float dt) = 0;
  // Applies the state at elapsed fraction t (0..1; eased actions may overshoot).
  virtual void update(float /*t*/) {}
  virtual bool isDone() const = 0;
  virtual Ref<Action> clone() const = 0;
  virtual Ref<Action> reverse() const = 0;

  Node* target() const { return target_; }

  // Action manager bookkeeping: the update pass in which the action was added, so an action
  // started during a pass first advances in the next one.
  uint64_t addedInPass = 0;

 protected:
  Node* target_ = nullptr;
};

// An action with a duration.
class FiniteTimeAction : public Action {
 public:
  float duration() const { return duration_; }

 protected:
  float duration_ = 0;
};

// The interval action base: counts its elapsed time and steps itself with the fraction of
// its duration. Game code extends it by overriding clone, reverse, startWithTarget, stop and
// update.
class IntervalAction : public FiniteTimeAction {
 public:
  // Time comparisons allow for the rounding of many 1/60 s steps summed up.
  static constexpr double kTimeEpsilon = 1e-6;

  bool initWithDuration(float duration);
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  double elapsed() const { return elapsed_; }
  // Elapsed fraction of the duration, 1 once done (also for a zero duration).
  float progress() const;

 protected:
  double elapsed_ = 0;
};

// An action that happens at once: its whole effect is update(1), made on its first step.
class InstantAction : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return done_; }

 private:
  bool done_ = false;
};

}  // namespace engine
