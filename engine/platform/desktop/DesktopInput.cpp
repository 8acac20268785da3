// The desktop platform's input: the mouse as the finger (inside the letterbox), Escape and a
// mouse's back button as the back key, the window's events as the app's lifecycle, and game
// controllers, which rumble for vibration.
#include <algorithm>

#include "engine/Log.h"
#include "engine/platform/desktop/DesktopPlatformImpl.h"

namespace engine::desktop {

void DesktopPlatform::openController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) {
    controllers_.push_back(c);
    logWrite(kLogInfo, kTag, "game controller %s%s", SDL_GameControllerName(c),
             SDL_GameControllerHasRumble(c) ? " (rumbles for vibration)" : "");
  }
}

bool DesktopPlatform::translate(const SDL_Event& e, InputEvent& out) {
  using Type = InputEvent::Type;
  out = InputEvent();
  switch (e.type) {
    case SDL_QUIT:
      out.type = Type::Quit;
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        const Letterbox box = windowLetterbox();
        // The bars are not part of the device's screen: a press there touches nothing.
        if (!box.contains(float(e.button.x), float(e.button.y))) return false;
        fingerDown_ = true;
        lastFinger_ = box.toDesign(float(e.button.x), float(e.button.y));
        out.type = Type::TouchDown;
        out.location = lastFinger_;
        return true;
      }
      return false;
    case SDL_MOUSEMOTION:
      if (!fingerDown_) return false;
      lastFinger_ = windowLetterbox().toDesign(float(e.motion.x), float(e.motion.y));
      out.type = Type::TouchMove;
      out.location = lastFinger_;
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && fingerDown_) {
        fingerDown_ = false;
        lastFinger_ = windowLetterbox().toDesign(float(e.button.x), float(e.button.y));
        out.type = Type::TouchUp;
        out.location = lastFinger_;
        return true;
      }
      if (e.button.button == SDL_BUTTON_X1) {
        out.type = Type::Back;
        return true;
      }
      return false;
    case SDL_KEYUP:
      // Android reports its back key when it is let go of; so do we.
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK ||
          e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
        out.type = Type::Back;
        return true;
      }
      return false;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out.type = Type::Quit;
          return true;
        // A window can also be hidden without being minimised (unmapped by the window
        // manager, or with no window manager at all): either way nobody sees the game.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          if (minimised_ || !shown_) return false;
          minimised_ = true;
          // A finger cannot stay on a screen that went away: it is lifted first.
          if (fingerDown_) {
            fingerDown_ = false;
            backgroundPending_ = true;
            out.type = Type::TouchUp;
            out.location = lastFinger_;
            return true;
          }
          out.type = Type::Background;
          return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          if (!minimised_) return false;
          minimised_ = false;
          out.type = Type::Foreground;
          return true;
        default:
          return false;
      }
    case SDL_CONTROLLERDEVICEADDED:
      openController(e.cdevice.which);
      return false;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (size_t i = 0; i < controllers_.size(); ++i) {
        SDL_Joystick* j = SDL_GameControllerGetJoystick(controllers_[i]);
        if (j && SDL_JoystickInstanceID(j) == e.cdevice.which) {
          SDL_GameControllerClose(controllers_[i]);
          controllers_.erase(controllers_.begin() + long(i));
          break;
        }
      }
      return false;
    default:
      return false;
  }
}

bool DesktopPlatform::pollEvent(InputEvent& event) {
  if (!window_) return false;
  if (backgroundPending_) {
    backgroundPending_ = false;
    event = InputEvent();
    event.type = InputEvent::Type::Background;
    return true;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (translate(e, event)) return true;
  return false;
}

void DesktopPlatform::vibrate(float seconds) {
  logWrite(kLogInfo, kTag, "vibrate %.1f s", double(seconds));
  const Uint32 ms = Uint32(std::clamp(seconds, 0.0f, 60.0f) * 1000.0f);
  for (SDL_GameController* c : controllers_)
    if (SDL_GameControllerHasRumble(c)) SDL_GameControllerRumble(c, 0xC000, 0xFFFF, ms);
}

}  // namespace engine::desktop
