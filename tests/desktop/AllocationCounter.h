#pragma once

namespace desktop_test {

// C++ allocations made by the whole process so far (its operator new is replaced), so that
// the test app can tell whether a frame that shows nothing new allocates.
long allocationCount();

}  // namespace desktop_test
