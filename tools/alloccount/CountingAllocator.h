#pragma once

#include <cstdint>

namespace alloccount {

// Linked into an executable (the benchmarks, the allocation tests, the window's test app),
// this replaces the global operator new and delete, the whole family, with versions that
// count every allocation, so a steady-state frame can be shown to make none. The count is
// process-wide and only ever grows; read it before and after the code measured.
uint64_t allocationCount();

}  // namespace alloccount
