#pragma once

#include <cstdint>

namespace bench {

// The benchmark executable replaces the global operator new and delete with versions that
// count every allocation, so a frame benchmark can prove that a steady-state frame makes
// none. The count is process-wide and only ever grows; a benchmark reads it before and after
// the code it measures.
uint64_t allocationCount();
// Bytes asked for by all allocations so far.
uint64_t allocatedBytes();

}  // namespace bench
