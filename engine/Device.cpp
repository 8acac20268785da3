/*
 * Reports each vibration to the observer, then passes it to the backend if one is set.
 */
#include "engine/Device.h"

#include "engine/Observer.h"

namespace engine {
namespace {
DeviceBackend* gBackend = nullptr;
}

void Device::vibrate(float seconds) {
  observer().onVibrate(seconds);
  if (gBackend) gBackend->vibrate(seconds);
}

void Device::setBackend(DeviceBackend* backend) {
  gBackend = backend;
}

}  // namespace engine
