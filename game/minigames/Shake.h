#pragma once

#include "engine/Action.h"

// Jitters its target around the position the target had when the first of the shakes now
// running on it started, and puts it back there when it stops.
class Shake : public engine::IntervalAction {
 public:
  float initialX = 0;
  float initialY = 0;
  float strengthX = 0;
  float strengthY = 0;
  float shakeDuration = 0;

  static engine::Ref<Shake> actionWithDuration(float d, float strength);
  static engine::Ref<Shake> actionWithDuration(float d, float sx, float sy);

  ~Shake() override;
  bool initWithDuration(float d, float sx, float sy);

  engine::Ref<engine::Action> clone() const override;
  // A shake has no direction: its reverse is the same shake.
  engine::Ref<engine::Action> reverse() const override;
  void startWithTarget(engine::Node* target) override;
  void stop() override;
  void update(float t) override;
};

// A value from min to max, drawn from the engine's one random source.
float fgRangeRand(float min, float max);
