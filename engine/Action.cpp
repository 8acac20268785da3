/*
 * Gives timed actions their clock: step adds the frame time to elapsed_, turns it into a fraction
 * of duration_ and hands that to update, while startWithTarget sets the clock back so the same
 * action can run again.
 */
#include "engine/Action.h"

#include <algorithm>

namespace engine {

Action::~Action() = default;

bool IntervalAction::initWithDuration(float duration) {
  if (!(duration >= 0)) return false;  // also refuses NaN
  duration_ = duration;
  elapsed_ = 0;
  return true;
}

void IntervalAction::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0;
}

void IntervalAction::step(float dt) {
  elapsed_ += double(dt);
  update(progress());
}

bool IntervalAction::isDone() const {
  return elapsed_ + kTimeEpsilon >= double(duration_);
}

float IntervalAction::progress() const {
  // Returning here first keeps a zero duration out of the division.
  if (isDone()) return 1.0f;
  return float(std::clamp(elapsed_ / double(duration_), 0.0, 1.0));
}

void InstantAction::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  done_ = false;
}

void InstantAction::step(float) {
  done_ = true;
  update(1.0f);
}

}  // namespace engine
