#pragma once

#include <memory>

#include "engine/Platform.h"

namespace engine {

// The browser backend: a WebGL 1 canvas drawn by the shared GLES2 renderer, touches and the
// mouse from emscripten's html5.h, the page's visibility as background and foreground, Web
// Audio and navigator.vibrate through web_library.js. It is called back once a frame by the
// page rather than looping itself.
class WebPlatform : public Platform {
 public:
  // Called when an event must be applied at once rather than at the next frame: the page is
  // hidden, and a hidden page gets no frames.
  using Wake = void (*)();
  virtual void setWake(Wake wake) = 0;
  // Draws the last frame presented since the previous call, if any. The page shows one
  // picture per callback, so frames presented within one callback are drawn only once.
  virtual void flush() = 0;
  // The back key, as the page's history reports it.
  virtual void back() = 0;
  // The canvas's size in device pixels (CSS size x devicePixelRatio), read anew.
  virtual void canvasPixels(int& width, int& height) = 0;
};

std::unique_ptr<WebPlatform> createWebPlatform();

}  // namespace engine
