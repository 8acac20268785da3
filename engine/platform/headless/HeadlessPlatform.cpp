/*
 * Satisfies the platform interface with calls that do nothing, so a caller's poll loop ends at
 * once and drawing or sound costs nothing; only the clock gives a real answer.
 */
#include "engine/platform/headless/HeadlessPlatform.h"

#include <chrono>

#include "engine/Log.h"

namespace engine {

bool HeadlessPlatform::open(const PlatformConfig&) {
  return true;
}

void HeadlessPlatform::close() {}

bool HeadlessPlatform::pollEvent(InputEvent&) {
  return false;
}

void HeadlessPlatform::present(const DrawList&) {}

// Seconds on a clock that never steps back; its zero point is arbitrary, so only differences
// between two readings mean anything.
double HeadlessPlatform::now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

bool HeadlessPlatform::screenshot(const std::string& pngPath) {
  logWrite(kLogWarn, "headless", "screenshot %s: not supported on this platform", pngPath.c_str());
  return false;
}

void HeadlessPlatform::playMusic(const SoundData&, bool) {}
void HeadlessPlatform::stopMusic() {}
void HeadlessPlatform::playEffect(const SoundData&, bool, float, float, float) {}
void HeadlessPlatform::vibrate(float) {}

std::unique_ptr<Platform> createHeadlessPlatform() {
  return std::make_unique<HeadlessPlatform>();
}

}  // namespace engine
