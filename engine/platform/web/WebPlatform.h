#pragma once

#include <memory>
#include <string>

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

  // The page's frames: the browser calls `frame` back from now on, until endFrames. Input
  // that begins before (a touch, a click, the back key) is not taken: no game was shown.
  using Frame = void (*)();
  virtual void runFrames(Frame frame) = 0;
  virtual void endFrames() = 0;
  // After each frame of a game played live, how the next one comes: the display's callback
  // while frames draw; a 16 ms timer once frames are left out as still (the display's
  // callback costs the browser most of a frame's cost even when it draws nothing); none at
  // all while the engine is also quiet (SceneManager::isQuiet) and no input waits, until an
  // event wakes it: input, the page shown or hidden, a resize, a file arriving, a restored
  // context, the back button.
  virtual void paceNextFrame(bool skipped, bool quiet) = 0;
  // A picture of the first screen is in before the frames begin: its texture is made at the
  // density given (the one the page fetched, by the engine's own rule) and uploaded now, so
  // that the first frame has only its drawing to do. Once the frames run, it does nothing.
  // Where the page asks (`drawAhead`: other pictures are still to come, see page/boot.js), a
  // texture made so is also drawn once out of sight, which has the driver do what it leaves
  // for a texture's first draw; the browser takes that draw for a change of the canvas and
  // presents it, which costs the page a frame's work.
  virtual void preparePicture(const std::string& path, int density, bool drawAhead) = 0;
  // Frames from the display's callback again at once (an event the game must see).
  virtual void wakeFrames() = 0;
  // No frame is asked for until an event (the game is quiet and its screen still).
  virtual bool asleep() const = 0;
  // Whether the frames slept since the last call: the time asleep is no game time.
  virtual bool takeWoken() = 0;
  // The one that is open, if any: the page's calls reach it through this.
  static WebPlatform* running();
};

std::unique_ptr<WebPlatform> createWebPlatform();

}  // namespace engine
