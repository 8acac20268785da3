#pragma once

#include <string>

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
  std::string title = "Party Game";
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

class Platform : public AudioBackend, public DeviceBackend {
 public:
  ~Platform() override = default;
  virtual const char* name() const = 0;
  // Opens the window or device; false (with a log line) when it cannot.
  virtual bool open(const PlatformConfig& config) = 0;
  virtual void close() = 0;
  // The next pending input event; false when there is none.
  virtual bool pollEvent(InputEvent& event) = 0;
  // Shows a frame.
  virtual void present(const DrawList& frame) = 0;
  // Monotonic seconds.
  virtual double now() = 0;
  // Writes what is shown now to a PNG file.
  virtual bool screenshot(const std::string& pngPath) = 0;
};

}  // namespace engine
