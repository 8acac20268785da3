#pragma once

#include <cstdint>

namespace engine {

// The one process-wide source of the game's pseudo-random integers. It is seeded once per
// process (from the clock, or from the command line for a reproducible run); nothing in the
// game reseeds it, so placements and hazard orders are drawn from one continuing stream.
int randomInt();  // a non-negative 31-bit integer
void seedRandom(uint64_t seed);

}  // namespace engine
