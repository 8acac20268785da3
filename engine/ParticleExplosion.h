#pragma once

#include "engine/Node.h"

namespace engine {

// The ready-made explosion particle effect. It keeps its settings; nothing in the game shows
// it, so it draws nothing of its own.
class ParticleExplosion : public Node {
 public:
  static Ref<ParticleExplosion> create();
  void setLife(float seconds) { life_ = seconds; }
  float life() const { return life_; }

 private:
  float life_ = 1.0f;
};

}  // namespace engine
