/*
 * Serves random integers from one generator shared by the whole process. Its starting state is
 * fixed, so unseeded runs repeat the same sequence.
 */
#include "engine/Random.h"

namespace engine {
namespace {

// PCG32 (O'Neill): small state, well-distributed, the same stream on every platform.
struct Pcg32 {
  uint64_t state = 0x853c49e6748fea9bULL;
  uint64_t inc = 0xda3e39cb94b95bdbULL;
  uint32_t next() {
    uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // Rotates right by rot; the mask turns a shift by 32, undefined in C++, into 0 when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
  }
  void seed(uint64_t s) {
    state = 0;
    inc = (0x14057b7ef767814fULL << 1u) | 1u;
    next();
    state += s;
    next();
  }
};

Pcg32 gRng;

}  // namespace

int randomInt() {
  // Dropping a bit keeps the result within 0 to 2147483647.
  return static_cast<int>(gRng.next() >> 1);
}
void seedRandom(uint64_t seed) {
  gRng.seed(seed);
}

}  // namespace engine
