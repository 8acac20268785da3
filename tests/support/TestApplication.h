#pragma once

#include "engine/Application.h"
#include "engine/Geometry.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/View.h"

namespace testing_support {

// What the executables' small test apps share with the game's app: the 540 x 960 fixed-width
// design at 60 frames a second, and a lifecycle that only stops and restarts the frame loop.
// Each lifecycle step writes a debug line under the app's tag, for the checks to wait on.
class TestApplication : public engine::Application {
 public:
  explicit TestApplication(const char* tag) : tag_(tag) {}
  // What each test app's engineAppDesignSize() answers.
  static constexpr engine::Size kDesign{540, 960};

  void onEnterBackground() override {
    engine::logWrite(engine::kLogDebug, tag_, "background");
    engine::SceneManager::instance().stopAnimation();
  }
  void onEnterForeground() override {
    engine::logWrite(engine::kLogDebug, tag_, "foreground");
    engine::SceneManager::instance().startAnimation();
  }

 protected:
  // The platform's view, or a window-sized one where it brings none, with the design laid
  // over it.
  static void layDesign() {
    engine::SceneManager& sm = engine::SceneManager::instance();
    if (!sm.view())
      sm.setView(engine::View::create("game", engine::Rect(0, 0, kDesign.width, kDesign.height)));
    sm.view()->setDesignResolutionSize(kDesign.width, kDesign.height,
                                       engine::ResolutionPolicy::FixedWidth);
    sm.setAnimationInterval(1.0f / 60);
  }

 private:
  const char* tag_;
};

}  // namespace testing_support
