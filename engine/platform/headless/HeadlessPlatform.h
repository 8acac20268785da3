#pragma once

#include <memory>

#include "engine/Platform.h"

namespace engine {

// No window, no sound device, no vibrator. The engine core already tells the observer about
// every sound and vibration, so this backend only has to stay quiet; what it cannot do at all
// (a screenshot) it says in one log line.
class HeadlessPlatform : public Platform {
 public:
  const char* name() const override { return "headless"; }
  bool open(const PlatformConfig& config) override;
  void close() override;
  bool pollEvent(InputEvent& event) override;
  void present(const DrawList& frame) override;
  double now() override;
  bool screenshot(const std::string& pngPath) override;

  void playMusic(const SoundData& sound, bool loop) override;
  void stopMusic() override;
  void playEffect(const SoundData& sound, bool loop, float pitch, float pan, float gain) override;
  void vibrate(float seconds) override;
};

std::unique_ptr<Platform> createHeadlessPlatform();

}  // namespace engine
