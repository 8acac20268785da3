#pragma once

namespace engine {

// What a platform's device does beyond drawing and sound.
class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  virtual void vibrate(float seconds) = 0;
};

class Device {
 public:
  // Vibrates the device for a duration in seconds.
  static void vibrate(float seconds);
  static void setBackend(DeviceBackend* backend);
};

}  // namespace engine
