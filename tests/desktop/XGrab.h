#pragma once

#include <string>

#include "tests/desktop/Shots.h"

namespace desktop_test {

// Reads a window's pixels from the X server: what a person sees, not what the app says it
// drew. Kept apart because Xlib's macros (None, Bool) clash with the test framework's names.
bool grabWindow(unsigned long windowId, Image& out);
// The id of a window that is shown and has this WM_CLASS name (an app's name), or 0.
unsigned long findWindow(const std::string& className);
// Takes the keyboard focus from a window and gives it back, as a click-to-focus window
// manager does when a person clicks on a window that had lost the focus.
bool refocusWindow(unsigned long windowId);

}  // namespace desktop_test
