#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/AudioEngine.h"
#include "engine/Device.h"
#include "engine/DrawList.h"
#include "engine/Geometry.h"
#include "engine/View.h"

namespace engine {

// The seam between the engine core and a platform. Every backend (headless/, desktop/,
// web/) implements this short list and nothing else; the engine's
// runner (engine/Runner.h) is fed through it. A function a platform cannot offer logs one
// line saying so.
struct PlatformConfig {
  int screenWidth = 1080;  // the device's screen in pixels
  int screenHeight = 1920;
  ContextAttributes attributes;
  // The app's design size, before the app has laid it on the view: the shape a window opens
  // in and the design drawn until then.
  Size design;
  std::string title;  // the window's title, where the platform has one
};

struct InputEvent {
  enum class Type {
    None,
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,  // the finger left without lifting: the page was hidden, the system took it
    Back,
    Background,
    Foreground,
    Quit
  };
  Type type = Type::None;
  Vec2 location;  // design pixels, origin bottom-left (the platform maps its own pixels)
  int touchId = 0;
};

// What besides the draw list decides the picture a platform shows, as only the platform
// knows it: the drawable it draws to, the colour it clears to (the letterbox bars), and how
// many times what it showed was lost or spoiled since it opened (an expose of the window, a
// lost WebGL context, a page shown again). A platform that shows nothing keeps the defaults.
struct FrameStage {
  int width = 0, height = 0;  // the drawable, in its pixels
  Color4B clear{0, 0, 0, 255};
  uint32_t losses = 0;
  bool operator==(const FrameStage&) const = default;
};

class Platform : public AudioBackend, public DeviceBackend {
 public:
  ~Platform() override = default;
  virtual const char* name() const = 0;
  // Opens the window or device; false (with a log line) when it cannot.
  virtual bool open(const PlatformConfig& config) = 0;
  virtual void close() = 0;
  // The next pending input event; false when there is none.
  virtual bool pollEvent(InputEvent& event) = 0;
  // Shows a frame. The runner calls it only for a frame whose picture differs from the last
  // one shown (engine/ShownFrame.h), or once what was shown was lost.
  virtual void present(const DrawList& frame) = 0;
  // As a frame would be shown now.
  virtual FrameStage stage() { return {}; }
  // Between frames: waits up to `seconds`, returning early when input arrives.
  virtual void waitForInput(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  // Monotonic seconds.
  virtual double now() = 0;
  // Writes what is shown now to a PNG file.
  virtual bool screenshot(const std::string& pngPath) = 0;
};

}  // namespace engine
