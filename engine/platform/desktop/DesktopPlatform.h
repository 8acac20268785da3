#pragma once

#include <memory>

#include "engine/Platform.h"

namespace engine {

// The desktop backend: an SDL2 window with an OpenGL ES 2 context drawn by the shared GLES2
// renderer, SDL2_mixer for sound, the mouse as the finger. The host creates it through this
// factory when it runs with a window.
std::unique_ptr<Platform> createDesktopPlatform();

}  // namespace engine
