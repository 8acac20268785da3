#pragma once

#include "tests/desktop/Shots.h"

namespace desktop_test {

// Reads a window's pixels from the X server: what a person sees, not what the app says it
// drew. Kept apart because Xlib's macros (None, Bool) clash with the test framework's names.
bool grabWindow(unsigned long windowId, Image& out);

}  // namespace desktop_test
