// The test app in real time in its window, driven by hand through xdotool as a player would
// use a mouse and a keyboard: the finger through the letterbox, the back key, the focus, the
// window hidden and shown again.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/AdBanner.h"
#include "engine/render/Letterbox.h"
#include "tests/desktop/WindowRuns.h"
#include "tests/desktop/XGrab.h"

using namespace desktop_test;
using engine::AdBanner;
using engine::Size;
using engine::Vec2;

namespace {

TEST_F(WindowByHand, TheMouseIsTheFingerThroughTheLetterboxAndEscapeIsBack) {
  const auto level = [](float v) { return uint8_t(std::lround(v * 255)); };
  const Rgba kSurround{level(engine::SurroundColour::r), level(engine::SurroundColour::g),
                       level(engine::SurroundColour::b), 255};
  // Wider than tall: the portrait picture sits in the middle of the surround.
  shell(xdo + "windowsize " + id + " 800 600");
  EXPECT_TRUE(waitUntil([&] {
    return shell(xdo + "getwindowgeometry " + id).find("800x600") != std::string::npos;
  })) << "the window keeps its size";
  const engine::Letterbox box = engine::Letterbox::fit(kDesign, 800, 600);
  ASSERT_EQ(box.height, 600);

  // The window is grabbed once it shows the letterbox (it redraws every frame). Waiting for
  // that first also makes sure the app has taken in the new size before the mouse acts.
  Image seen;
  bool readable = true;
  const bool letterboxed = waitUntil([&] {
    readable = grabWindow(std::stoul(id), seen);
    return !readable || (seen.width == 800 && close(seen.at(10, 300), kSurround, 1) &&
                         close(seen.at(box.x + 2, 300), kBackground, 2));
  });
  ASSERT_TRUE(readable);
  ASSERT_TRUE(letterboxed) << "the window never showed the letterbox";
  // Press in the middle, drag to the right, let go: one touch, design coordinates.
  shell(xdo + "mousemove --window " + id + " 400 300 mousedown 1");
  EXPECT_TRUE(waitForLog(err, "touch began"));
  shell(xdo + "mousemove --window " + id + " 420 300");
  EXPECT_TRUE(waitForLog(err, "touch moved"));
  shell(xdo + "mouseup 1");
  EXPECT_TRUE(waitForLog(err, "touch ended"));
  // A press on the surround touches nothing; the mouse's back button is the back key. Events
  // come in order, so once the back is seen the press before it has been dealt with.
  shell(xdo + "mousemove --window " + id + " 50 300 click 1");
  shell(xdo + "click 8");
  EXPECT_TRUE(waitForLog(err, "back 1"));

  Shot grabbed;
  grabbed.image = seen;
  grabbed.box = box;
  stbi_write_png((dir + "/grab.png").c_str(), seen.width, seen.height, 4, seen.px.data(),
                 seen.width * 4);
  EXPECT_EQ(seen.width, 800);
  EXPECT_EQ(seen.height, 600);
  EXPECT_TRUE(close(seen.at(10, 300), kSurround, 1)) << "left of it: " << str(seen.at(10, 300));
  EXPECT_TRUE(close(seen.at(790, 300), kSurround, 1)) << "right of it";
  EXPECT_TRUE(close(seen.at(box.x + 2, 300), kBackground, 2)) << "picture's left edge";
  EXPECT_TRUE(close(seen.at(box.x + box.width - 3, 300), kBackground, 2)) << "its right edge";
  EXPECT_COLOUR(grabbed, kFadedAt, over(kRed, 128, kBackground), 3, "red at opacity 128");
  EXPECT_COLOUR(grabbed, Vec2(270, 40), rgba(AdBanner::kFill), 3, "banner, letterboxed too");

  shell(xdo + "key --window " + id + " Escape");
  EXPECT_EQ(app.wait(30), 0);
  const std::string log = readFile(dir + "/err.txt");
  const std::vector<Vec2> began = touches(log, "began"), moved = touches(log, "moved"),
                          ended = touches(log, "ended");
  ASSERT_EQ(began.size(), 1u) << log;
  const Vec2 expectDown = box.toDesign(400, 300), expectUp = box.toDesign(420, 300);
  EXPECT_NEAR(began[0].x, expectDown.x, 1.0f);
  EXPECT_NEAR(began[0].y, 480, 1.0f);
  ASSERT_FALSE(moved.empty()) << log;
  EXPECT_NEAR(moved.back().x, expectUp.x, 1.0f);
  ASSERT_EQ(ended.size(), 1u) << log;
  EXPECT_NEAR(ended[0].x, expectUp.x, 1.0f);
  EXPECT_NEAR(ended[0].y, 480, 1.0f);
  EXPECT_GT(expectUp.x - expectDown.x, 20.0f) << "a drag of 20 window pixels is more design pixels";
  EXPECT_NE(log.find("back 1"), std::string::npos) << "the mouse's back button" << log;
  EXPECT_NE(log.find("back 2"), std::string::npos) << "Escape" << log;
}

// A press that gives the window the focus is a touch like any other, also when the app reads
// the focus and the press together, as it does when it is busy (a loaded machine, a slow
// first frame) at the moment of the click. Stopping the app makes it read them together.
TEST_F(WindowByHand, APressThatGivesTheWindowTheFocusIsATouch) {
  ASSERT_TRUE(app.suspend());
  const bool refocused = refocusWindow(std::stoul(id));
  shell(xdo + "mousemove --window " + id + " 270 480 mousedown 1");
  ASSERT_TRUE(app.resume());
  ASSERT_TRUE(refocused);
  EXPECT_TRUE(waitForLog(err, "touch began at 270.0 480.0")) << readFile(err);
  shell(xdo + "mouseup 1");
  EXPECT_TRUE(waitForLog(err, "touch ended"));
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_TRUE(waitForLog(err, "back 1"));
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_EQ(app.wait(30), 0);
}

TEST_F(WindowByHand, HidingTheWindowLiftsTheFingerAndGoesToTheBackground) {
  shell(xdo + "mousemove --window " + id + " 270 480 mousedown 1");
  EXPECT_TRUE(waitForLog(err, "touch began"));
  // Without a window manager nothing can minimise a window; unmapping it is what a window
  // manager does when it does.
  shell(xdo + "windowunmap --sync " + id);
  EXPECT_TRUE(waitForLog(err, "background"));
  shell(xdo + "windowmap --sync " + id);
  EXPECT_TRUE(waitForLog(err, "foreground"));
  shell(xdo + "mouseup 1");
  // Two backs end the test app; apart, or the window system takes them for a key repeat.
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_TRUE(waitForLog(err, "back 1"));
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_EQ(app.wait(30), 0);
  const std::string log = readFile(dir + "/err.txt");
  const size_t began = log.find("touch began at 270.0 480.0"), ended = log.find("touch ended"),
               background = log.find("D/desktop-test: background"),
               foreground = log.find("D/desktop-test: foreground");
  ASSERT_NE(began, std::string::npos) << log;
  ASSERT_NE(ended, std::string::npos) << "the finger is lifted when the window goes\n" << log;
  ASSERT_NE(background, std::string::npos) << log;
  ASSERT_NE(foreground, std::string::npos) << log;
  EXPECT_LT(began, ended);
  EXPECT_LT(ended, background);
  EXPECT_LT(background, foreground);
  // The button let go of after the window came back belongs to no touch.
  EXPECT_EQ(touches(log, "ended").size(), 1u) << log;
}

}  // namespace
