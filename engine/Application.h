#pragma once

#include "engine/Geometry.h"
#include "engine/JavaBridge.h"

namespace engine {

// The application base class. The game derives exactly one application object from it; its
// construction registers it with the engine, which then drives it through the app's life.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The registered application, or null before the start-up entry made one.
  static Application* instance();

  virtual bool onLaunchFinished() = 0;
  virtual void onEnterBackground() = 0;
  virtual void onEnterForeground() = 0;
  // Called before launch, when the platform sets up its rendering surface.
  virtual void initContextAttributes() {}

  // The rest keep the engine's behaviour unless a game overrides them.
  virtual void setAnimationInterval(double seconds);
  virtual const char* currentLanguage() const { return "en"; }
  virtual const char* platformName() const;
  virtual const char* version() const { return "1.0"; }
  virtual bool openLink(const char* url);
  virtual void onScreenSizeChanged(int width, int height);
};

}  // namespace engine

// The start-up entry: the game defines it; the platform's library-load hook calls it once,
// with the Java environment, before anything else.
extern "C" void engineAppMain(engine::JavaEnv* env);

// The game's design size: its window in design pixels, before the fixed-width rule fits it
// to a screen. The game defines it beside its start-up entry, and it is the one place where
// it is stated: the app lays it on the view at launch, and the host hands it to the platform,
// which may need it earlier (a window's first shape, the pictures a page fetches).
engine::Size engineAppDesignSize();
