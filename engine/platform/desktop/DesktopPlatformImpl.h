#pragma once

// The desktop platform's class, shared by its files (DesktopPlatform.cpp: the window and its
// drawing; DesktopInput.cpp: the mouse, keys, window events and game controllers). Outside
// this folder it is reached through createDesktopPlatform().
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <string>
#include <vector>

#include "engine/Platform.h"
#include "engine/platform/desktop/DesktopAudio.h"
#include "engine/render/AdBanner.h"
#include "engine/render/Gles2Renderer.h"
#include "engine/render/Letterbox.h"

namespace engine::desktop {

constexpr const char* kTag = "desktop";

class DesktopPlatform : public Platform {
 public:
  ~DesktopPlatform() override { close(); }
  const char* name() const override { return "desktop"; }
  bool open(const PlatformConfig& config) override;
  void close() override;
  bool pollEvent(InputEvent& event) override;
  void present(const DrawList& frame) override;
  FrameStage stage() override;
  void waitForInput(double seconds) override;
  double now() override;
  bool screenshot(const std::string& pngPath) override;

  void playMusic(const SoundData& sound, bool loop) override { audio_.playMusic(sound, loop); }
  void stopMusic() override { audio_.stopMusic(); }
  void playEffect(const SoundData& sound, bool loop, float pitch, float pan, float gain) override {
    audio_.playEffect(sound, loop, pitch, pan, gain);
  }
  void vibrate(float seconds) override;

 private:
  bool translate(const SDL_Event& e, InputEvent& out);
  void fitWindowTo(Size design);
  void reportDrawable();
  Letterbox windowLetterbox() const;
  void openController(int deviceIndex);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool sdlStarted_ = false;
  Gles2Renderer renderer_;
  DesktopAudio audio_;
  AdBanner banner_;
  std::vector<SDL_GameController*> controllers_;
  Size screen_;         // the device's screen in pixels, as the command line gives it
  Size sizedFor_;       // the design size the window was last sized for
  Size design_;         // the app's, as the platform was opened with it
  bool shown_ = false;  // shown at the first frame, once the design size is known
  bool firstFrameStamped_ = false;
  size_t peakPictureBytes_ = 0;  // the pictures' CPU and GPU copies, at the end of a frame
  int peakDensity_ = 0;          // their density then
  bool fingerDown_ = false;
  bool minimised_ = false;
  bool backgroundPending_ = false;
  Vec2 lastFinger_;
  uint32_t losses_ = 0;  // exposes and returns from hiding: the window's pixels are not kept
};

}  // namespace engine::desktop
