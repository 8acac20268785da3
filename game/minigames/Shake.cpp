#include "game/minigames/Shake.h"

#include "engine/Node.h"
#include "engine/Random.h"

namespace {

// Shakes that overlap on one node must share one rest position: a second shake that
// recorded the first one's jitter would put the node back off its rest when it stops. A
// record lives while any shake runs on its node. The table is a plain array so that it
// needs no allocation and no destructor (shakes may be released during the engine's own
// teardown at exit).
struct RestRecord {
  const engine::Node* node;
  engine::Vec2 position;
  int running;
};
constexpr int kMaxShakenNodes = 32;
RestRecord gRest[kMaxShakenNodes];

// The record of a node, made when the first shake on it starts; null only when more nodes
// are being shaken at once than the table holds (each shake then keeps its own start).
RestRecord* acquireRest(const engine::Node* node) {
  RestRecord* freeSlot = nullptr;
  for (RestRecord& r : gRest) {
    if (r.running > 0 && r.node == node) return &r;
    if (r.running == 0 && !freeSlot) freeSlot = &r;
  }
  if (!freeSlot) return nullptr;
  freeSlot->node = node;
  freeSlot->position = node->position();
  freeSlot->running = 0;
  return freeSlot;
}

void releaseRest(const engine::Node* node) {
  for (RestRecord& r : gRest)
    if (r.running > 0 && r.node == node) {
      --r.running;
      return;
    }
}

}  // namespace

// An action dropped without being stopped (the engine purged) must not leave a record that
// a later node at the same address would take for its rest position.
Shake::~Shake() {
  if (target_) releaseRest(target_);
}

engine::Ref<Shake> Shake::actionWithDuration(float d, float strength) {
  return actionWithDuration(d, strength, strength);
}

engine::Ref<Shake> Shake::actionWithDuration(float d, float sx, float sy) {
  auto shake = engine::make<Shake>();
  shake->initWithDuration(d, sx, sy);
  return shake;
}

bool Shake::initWithDuration(float d, float sx, float sy) {
  if (!engine::IntervalAction::initWithDuration(d)) return false;
  shakeDuration = d;
  strengthX = sx;
  strengthY = sy;
  return true;
}

engine::Ref<engine::Action> Shake::clone() const {
  return actionWithDuration(shakeDuration, strengthX, strengthY);
}

engine::Ref<engine::Action> Shake::reverse() const {
  return actionWithDuration(shakeDuration, strengthX, strengthY);
}

void Shake::startWithTarget(engine::Node* target) {
  // Restarted without a stop (as a repeat does): the earlier run's hold is let go first.
  if (target_) releaseRest(target_);
  engine::IntervalAction::startWithTarget(target);
  engine::Vec2 rest = target->position();
  if (RestRecord* r = acquireRest(target)) {
    ++r->running;
    rest = r->position;
  }
  initialX = rest.x;
  initialY = rest.y;
}

void Shake::stop() {
  if (target_) {
    releaseRest(target_);
    target_->setPosition(initialX, initialY);
  }
  engine::IntervalAction::stop();
}

void Shake::update(float) {
  if (!target_) return;
  float jx = fgRangeRand(-strengthX, strengthX);
  float jy = fgRangeRand(-strengthY, strengthY);
  target_->setPosition(initialX + jx, initialY + jy);
}

float fgRangeRand(float min, float max) {
  // 2^31 possible draws mapped onto [0, 1] in double precision, so the end points stay
  // exact and single-precision rounding cannot push the result past max.
  double u = double(engine::randomInt()) / double(0x7fffffff);
  double v = double(min) + (double(max) - double(min)) * u;
  float f = float(v);
  if (min <= max) return f < min ? min : (f > max ? max : f);
  return f;
}
