// The window shows a still screen without drawing it again, and draws it again whenever the
// window system may have lost it or changed where it goes: an expose, a resize, the window
// hidden and shown, a screenshot (which must still show the screen).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "engine/Layer.h"
#include "engine/Runner.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/platform/desktop/DesktopPlatform.h"

using namespace engine;

namespace {

class StillWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    runner.setPlatform(createDesktopPlatform());
    Runner::Setup s;
    s.screenWidth = 540;
    s.screenHeight = 960;
    s.resourceRoot = PARTYGAME_RES_DIR;
    s.keepPixels = true;
    s.draws = true;
    s.design = {540, 960};
    s.platformDevices = false;
    runner.setUp(s);
    PlatformConfig config;
    config.screenWidth = 540;
    config.screenHeight = 960;
    if (!runner.openPlatform(config)) GTEST_SKIP() << "no window can be opened here";
    window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    // One opaque colour over the whole window.
    std::vector<uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = 200;
      px[i + 1] = 40;
      px[i + 2] = 30;
      px[i + 3] = 255;
    }
    auto picture = make<Texture>("fill", 4, 4, std::move(px), false);
    auto fill = Sprite::createWithTexture(picture);
    fill->setAnchorPoint({0, 0});
    fill->setScaleX(540 / 4.0f);
    fill->setScaleY(960 / 4.0f);
    auto scene = Scene::create();
    auto layer = Layer::create();
    layer->addChild(fill);
    scene->addChild(layer);
    SceneManager::instance().runWithScene(scene);
    settle();
  }
  void TearDown() override { runner.shutdown(); }

  // Frames as a loop runs them, with the window's events taken in before each.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      runner.pollQuit();
      runner.stepFixed();
      runner.present();
    }
  }
  // Until the window's own events (its first show, its first expose) have all come in and
  // a frame has stayed still for a while.
  void settle() {
    for (int i = 0; i < 200; ++i) {
      const int64_t before = runner.presentedFrames();
      frames(10);
      if (runner.presentedFrames() == before) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the window never stayed still";
  }
  // Whether the cause makes a frame drawn within a second, the screen still before and after.
  bool redraws(const std::function<void()>& cause) {
    settle();
    const int64_t before = runner.presentedFrames();
    frames(30);
    EXPECT_EQ(runner.presentedFrames(), before) << "a still screen is not drawn";
    cause();
    for (int i = 0; i < 100 && runner.presentedFrames() == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      frames(1);
    }
    const bool drawn = runner.presentedFrames() > before;
    settle();
    return drawn;
  }

  Runner runner;
  SDL_Window* window = nullptr;
};

TEST_F(StillWindow, AStillScreenIsSkippedWhileTheEngineTicks) {
  const int64_t presented = runner.presentedFrames(), skipped = runner.skippedFrames();
  frames(60);
  EXPECT_EQ(runner.presentedFrames(), presented);
  EXPECT_EQ(runner.skippedFrames(), skipped + 60);
}

TEST_F(StillWindow, AnExposeRedraws) {
  EXPECT_TRUE(redraws([&] {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    e.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&e);
  }));
}

TEST_F(StillWindow, AResizeRedraws) {
  EXPECT_TRUE(redraws([&] { SDL_SetWindowSize(window, 400, 700); }));
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  EXPECT_EQ(w, 400);
}

TEST_F(StillWindow, TheWindowShownAgainRedraws) {
  EXPECT_TRUE(redraws([&] {
    SDL_HideWindow(window);
    frames(3);
    SDL_ShowWindow(window);
  }));
}

TEST_F(StillWindow, AScreenshotShowsTheStillScreenAndTheNextFrameIsDrawn) {
  const std::string path = ::testing::TempDir() + "still_window_shot.png";
  EXPECT_TRUE(redraws([&] { ASSERT_TRUE(runner.screenshot(path)); }));
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  const unsigned char* centre = px + (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4;
  EXPECT_NEAR(centre[0], 200, 2);
  EXPECT_NEAR(centre[1], 40, 2);
  EXPECT_NEAR(centre[2], 30, 2);
  stbi_image_free(px);
  std::remove(path.c_str());
}

}  // namespace
