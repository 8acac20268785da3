/*
 * Creates the explosion node with its anchor at the centre.
 */
#include "engine/ParticleExplosion.h"

namespace engine {

Ref<ParticleExplosion> ParticleExplosion::create() {
  auto p = make<ParticleExplosion>();
  p->setAnchorPoint({0.5f, 0.5f});
  return p;
}

}  // namespace engine
