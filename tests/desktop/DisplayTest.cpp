// The window and the display it is on: no display to reach, and a monitor with room for a
// phone's screen pixel for pixel (the pictures' density follows the window's pixels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/desktop/WindowRuns.h"
#include "tests/desktop/XGrab.h"

using namespace desktop_test;
using engine::Size;
using engine::Vec2;

namespace {

#ifdef PARTYGAME_EXE
// A display number that nothing serves: no socket or lock of an X server has it.
std::string unservedDisplay() {
  for (int n = 4242;; ++n) {
    const std::string number = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
        !std::filesystem::exists("/tmp/.X" + number + "-lock"))
      return ":" + number;
  }
}

// With no display to reach, SDL would run the game on a driver that shows nothing, and the
// run would end with success having shown nobody anything. Only a driver asked for by name
// runs without a display.
TEST(NoDisplay, TheWindowIsRefusedWithOneLineAndStatus1UnlessTheOffscreenDriverIsAskedFor) {
  const std::string dir = shotDir();
  // Nothing that could lead SDL to some other display.
  const std::vector<std::string> away{"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
  auto with = [&](const std::string& change) {
    std::vector<std::string> env = away;
    env.push_back(change);
    return env;
  };
  const std::string unserved = unservedDisplay();
  const struct {
    std::vector<std::string> environment;
    std::string cause;
  } refused[] = {
      {with("DISPLAY"), "(DISPLAY is not set)"},
      {with("DISPLAY=" + unserved), "(the X display " + unserved + " could not be opened)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.cause);
    const AppRun r = runScript(PARTYGAME_EXE, dir, "wait 0.5\n" + shotLine(dir, "refused.png"), {},
                               c.environment);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string line = "E/desktop: no display could be reached " + c.cause +
                             ", so the window cannot be shown; SDL_VIDEODRIVER=offscreen runs "
                             "the game without one\n";
    const size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("E/"), at) << "one error line: " << r.err;
    EXPECT_EQ(r.err.find("E/", at + 1), std::string::npos) << "one error line: " << r.err;
    EXPECT_NE(r.err.find("the desktop platform could not be opened"), std::string::npos);
    EXPECT_EQ(r.out.find("\"type\":\"scene\""), std::string::npos) << "no scene ran";
    EXPECT_FALSE(std::filesystem::exists(dir + "/refused.png"));
  }

  // Asked for, the offscreen driver draws the title as a window would.
  std::vector<std::string> offscreen = with("DISPLAY");
  offscreen.push_back("SDL_VIDEODRIVER=offscreen");
  const AppRun r =
      runScript(PARTYGAME_EXE, dir, "wait 2.5\n" + shotLine(dir, "offscreen.png"), {}, offscreen);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("E/"), std::string::npos) << r.err;
  Shot title;
  ASSERT_TRUE(title.load(dir + "/offscreen.png", kDesign));
  expectPictures(title, "title offscreen",
                 {{"main/main.png", {0, 0}, 0.85f, {0, 0}},
                  {"main/title.png", {270, 670}, 0.85f},
                  {"main/game.png", {270, 560}, 0.85f},
                  {"main/start_1.png", {270, 320}, 1}},
                 {{1, 2, 3}, {2, 3}, {3}, {}});
}

// Mean gradient (of luminance, by central differences) over the pixels where either shot has
// a strong edge: the art's dark outlines, not the soft marks of its backgrounds. A picture
// made at the density it is shown at has steeper edges than a smaller one stretched there.
struct EdgeSharpness {
  double a = 0, b = 0;
  long edgePixels = 0;
};
EdgeSharpness edgeSharpness(const Image& a, const Image& b) {
  auto luma = [](const Image& im, int x, int y) {
    const Rgba c = im.at(x, y);
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  };
  auto gradient = [&](const Image& im, int x, int y) {
    const double gx = (luma(im, x + 1, y) - luma(im, x - 1, y)) / 2;
    const double gy = (luma(im, x, y + 1) - luma(im, x, y - 1)) / 2;
    return std::sqrt(gx * gx + gy * gy);
  };
  EdgeSharpness s;
  for (int y = 1; y + 1 < a.height; ++y)
    for (int x = 1; x + 1 < a.width; ++x) {
      const double ga = gradient(a, x, y), gb = gradient(b, x, y);
      if (std::max(ga, gb) < 64) continue;
      s.a += ga;
      s.b += gb;
      ++s.edgePixels;
    }
  if (s.edgePixels > 0) {
    s.a /= double(s.edgePixels);
    s.b /= double(s.edgePixels);
  }
  return s;
}

// Run on a monitor with room for a 1080 x 1920 window (see CMakeLists.txt): the phone's screen
// is shown pixel for pixel, which asks for 2x pictures. The same moment of the egg game with
// 1x pictures stretched to it is measurably softer.
TEST(BigMonitor, A1080x1920WindowDrawsFrom2xPicturesAndIsSharperThan1xStretched) {
  const std::string dir = shotDir();
  // To the egg game with two safe eggs, past its banners.
  const std::string script =
      "wait 2.5\ntap 270 320\nwait 1.5\ntap 155 596\nwait 1.5\ntap 290 575\ntap 290 575\n"
      "tap 210 340\nwait 5.5\ndump\n";
  const AppRun at2 = runScript(PARTYGAME_EXE, dir, script + shotLine(dir, "egg_2x.png"),
                               {"--screen", "1080x1920"});
  ASSERT_EQ(at2.status, 0) << at2.err;
  EXPECT_NE(at2.out.find("\"density\":2"), std::string::npos) << "the screen chose 2x";
  const AppRun at1 = runScript(PARTYGAME_EXE, dir, script + shotLine(dir, "egg_1x.png"),
                               {"--screen", "1080x1920", "--density", "1"});
  ASSERT_EQ(at1.status, 0) << at1.err;
  EXPECT_NE(at1.out.find("\"density\":1"), std::string::npos);

  Image sharp, soft;
  ASSERT_TRUE(sharp.load(dir + "/egg_2x.png"));
  ASSERT_TRUE(soft.load(dir + "/egg_1x.png"));
  ASSERT_EQ(sharp.width, 1080) << "the window shows the screen at its own size";
  ASSERT_EQ(sharp.height, 1920);
  ASSERT_EQ(soft.width, 1080);
  ASSERT_EQ(soft.height, 1920);
  const EdgeSharpness s = edgeSharpness(sharp, soft);
  std::printf("edge sharpness over %ld outline pixels: 2x pictures %.2f, 1x stretched %.2f\n",
              s.edgePixels, s.a, s.b);
  EXPECT_GT(s.edgePixels, 5000) << "the shots show the game's outlines";
  EXPECT_GT(s.a, 1.3 * s.b) << "2x pictures: " << s.a << ", 1x stretched: " << s.b;
}

// A window made bigger takes the density its drawable asks for at the next scene change; the
// screen being shown keeps its pictures.
TEST(BigMonitor, AWindowMadeBiggerTakes2xPicturesFromTheNextScreenOn) {
  if (shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  const std::string dir = shotDir();
  const std::string err = dir + "/err.txt";
  Process app;
  // A 540 x 960 screen: the window opens at 540 x 960, 1x.
  ASSERT_TRUE(app.start({PARTYGAME_EXE, "--seed", "7", "--no-java", "--screen", "540x960"},
                        dir + "/out.jsonl", err));
  const std::string id = windowOf(app, "partygame");
  ASSERT_FALSE(id.empty()) << "no window appeared\n" << readFile(err);
  ASSERT_TRUE(waitForLog(err, "pictures at 1x")) << readFile(err);

  shell(xdo + "windowsize " + id + " 1080 1920");
  waitUntil([&] {
    return shell(xdo + "getwindowgeometry " + id).find("1080x1920") != std::string::npos;
  });
  pause(500);  // frames at the new size, still on the title
  EXPECT_EQ(readFile(err).find("pictures at 2x"), std::string::npos)
      << "the title keeps its pictures while it runs";
  // The start button (design 270, 320) at 2 window pixels per design pixel.
  shell(xdo + "mousemove --window " + id + " 540 1280 click 1");
  EXPECT_TRUE(waitForLog(err, "pictures at 2x")) << readFile(err);
  // The back key on the game choice screen ends the app.
  ASSERT_TRUE(waitForLog(dir + "/out.jsonl", "\"screen\":\"GameScene\""));
  // Past the fade, which takes no input: the app says when it has ended.
  ASSERT_TRUE(waitForLog(err, "fade into GameScene ended")) << readFile(err);
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_EQ(app.wait(30), 0);
  const std::string log = readFile(err);
  const size_t at1 = log.find("pictures at 1x"), at2 = log.find("pictures at 2x");
  ASSERT_NE(at2, std::string::npos) << log;
  EXPECT_LT(at1, at2);
  EXPECT_EQ(log.find("pictures at 2x", at2 + 1), log.find("pictures at 2x took")) << log;
  const size_t most = log.find("pictures at 2x took at most");
  ASSERT_NE(most, std::string::npos) << log;
  EXPECT_EQ(log.find("took at most", most + 30), std::string::npos) << "said once\n" << log;
}

#endif

}  // namespace
