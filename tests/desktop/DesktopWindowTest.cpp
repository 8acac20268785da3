// The desktop window end to end, under a virtual X display: the app is started as a player
// would start it, driven by a script (or by the mouse and keyboard), and what it drew is read
// back from its screenshots and checked pixel by pixel.
#include <gtest/gtest.h>
#include <regex>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/desktop/WindowRuns.h"
#include "tests/desktop/XGrab.h"

using namespace desktop_test;
using engine::Size;
using engine::Vec2;

namespace {

TEST(DesktopWindow, DrawsEveryPictureWhereTheSceneGraphPutsIt) {
  const std::string dir = shotDir();
  const AppRun r = runScript(DESKTOP_TESTAPP, dir, "wait 0.1\n" + shotLine(dir, "pictures.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  Shot s;
  ASSERT_TRUE(s.load(dir + "/pictures.png", kDesign)) << r.err;
  EXPECT_EQ(s.image.width, 540);
  EXPECT_EQ(s.image.height, 960);

  // Rows of a picture run from its top: the first rows are drawn at the top of the sprite.
  const Vec2 q = kQuartersAt;
  EXPECT_COLOUR(s, Vec2(q.x - 32, q.y + 32), kTopLeft, 2, "quarters, top left");
  EXPECT_COLOUR(s, Vec2(q.x + 32, q.y + 32), kTopRight, 2, "quarters, top right");
  EXPECT_COLOUR(s, Vec2(q.x - 32, q.y - 32), kBottomLeft, 2, "quarters, bottom left");
  EXPECT_COLOUR(s, Vec2(q.x + 32, q.y - 32), kBottomRight, 2, "quarters, bottom right");
  // Scale 2 of a 64-pixel picture: 128 wide about its centre, and nothing beyond.
  EXPECT_COLOUR(s, Vec2(q.x - 62, q.y - 32), kBottomLeft, 2, "quarters' left edge");
  EXPECT_COLOUR(s, Vec2(q.x - 67, q.y - 32), kBackground, 2, "left of the quarters");
  EXPECT_COLOUR(s, Vec2(q.x, q.y + 67), kBackground, 2, "above the quarters");

  // Turned a quarter clockwise by its parent: top left goes to top right, and so on round.
  const Vec2 t = kTurnedAt;
  EXPECT_COLOUR(s, Vec2(t.x + 32, t.y + 32), kTopLeft, 2, "turned, top right");
  EXPECT_COLOUR(s, Vec2(t.x + 32, t.y - 32), kTopRight, 2, "turned, bottom right");
  EXPECT_COLOUR(s, Vec2(t.x - 32, t.y + 32), kBottomLeft, 2, "turned, top left");
  EXPECT_COLOUR(s, Vec2(t.x - 32, t.y - 32), kBottomRight, 2, "turned, bottom left");

  // Anchored at its bottom-left corner.
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 2, kCornerAt.y + 2), kOrange, 2, "corner sprite");
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 38, kCornerAt.y + 38), kOrange, 2, "corner sprite");
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 45, kCornerAt.y + 20), kBackground, 2, "right of it");
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 20, kCornerAt.y - 5), kBackground, 2, "below it");

  EXPECT_COLOUR(s, kFadedAt, over(kRed, 128, kBackground), 3, "red at opacity 128");
  // A straight-alpha picture: a quarter of white over the background, not a saturated white.
  EXPECT_COLOUR(s, kGlassAt, over(kGlass, 255, kBackground), 3, "white at alpha 64");
  EXPECT_COLOUR(s, kHiddenAt, kBackground, 2, "a hidden sprite");

  // Between a red texel and a transparent one the picture fades from red to the background;
  // the transparent texel's green must not show anywhere in between.
  const Vec2 e = kEdgeAt;
  EXPECT_COLOUR(s, Vec2(e.x + 10, e.y + 50), kRed, 2, "edge, red texel");
  EXPECT_COLOUR(s, Vec2(e.x + 190, e.y + 50), kBackground, 2, "edge, transparent texel");
  EXPECT_COLOUR(s, Vec2(e.x + 100, e.y + 50), over(kRed, 128, kBackground), 6, "edge, halfway");
  for (float x = e.x + 50; x <= e.x + 150; x += 5) {
    const Rgba c = s.at({x, e.y + 50});
    EXPECT_LE(c.g, kBackground.g + 2) << "green bleeds in at design x " << x << ": " << str(c);
  }

  // The banner is up from start-up, as the app's Java part says.
  expectBanner(s, kDesign.width);
  EXPECT_COLOUR(s, Vec2(270, 90), kBackground, 2, "just above the banner");
}

TEST(DesktopWindow, FadesThroughBlackToTheNextSceneAndDropsTheBannerWhenHidden) {
  const std::string dir = shotDir();
  const std::string script = "tap 440 200\nwait 0.1\n" + shotLine(dir, "no_banner.png") +
                             "tap 100 200\nwait 0.25\n" + shotLine(dir, "fade_out.png") +
                             "wait 0.5\n" + shotLine(dir, "fade_in.png") + "wait 0.75\n" +
                             shotLine(dir, "next.png");
  const AppRun r = runScript(DESKTOP_TESTAPP, dir, script);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("touch began at 440.0 200.0"), std::string::npos) << r.err;

  Shot noBanner, out, in, next;
  ASSERT_TRUE(noBanner.load(dir + "/no_banner.png", kDesign));
  ASSERT_TRUE(out.load(dir + "/fade_out.png", kDesign));
  ASSERT_TRUE(in.load(dir + "/fade_in.png", kDesign));
  ASSERT_TRUE(next.load(dir + "/next.png", kDesign));

  EXPECT_COLOUR(noBanner, Vec2(270, 40), kBackground, 2, "where the banner was");
  EXPECT_COLOUR(noBanner, Vec2(30, 40), kBackground, 2, "where the banner was");

  // A quarter into the fade the old scene is half veiled, three quarters in the new one is.
  const Vec2 p{270, 650};
  for (auto [shot, scene, what] : {std::tuple{&out, kBackground, "fading out"},
                                   std::tuple{&in, kSecondBackground, "fading in"}}) {
    const Rgba c = shot->at(p);
    const double k = double(c.b) / scene.b;
    EXPECT_GT(k, 0.3) << what << ": " << str(c);
    EXPECT_LT(k, 0.7) << what << ": " << str(c);
    EXPECT_TRUE(close(c, over({0, 0, 0, 255}, int(std::lround((1 - k) * 255)), scene), 4))
        << what << ": a veil of black keeps the scene's hue, got " << str(c);
  }
  EXPECT_COLOUR(next, p, kSecondBackground, 2, "after the fade");
  EXPECT_COLOUR(next, Vec2(270, 40), kSecondBackground, 2, "still no banner");
}

TEST(DesktopWindow, ASteadySceneDrawnInTheWindowAllocatesNothing) {
  // Something moves every frame and the banner is asked for every frame; the pictures are
  // all uploaded in the first second, which is not counted.
  const std::string dir = shotDir();
  const AppRun r = runScript(DESKTOP_TESTAPP, dir, "wait 6\nkey back\nkey back\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  const std::regex line("allocations per second of a steady scene:([ 0-9]*) \\(([0-9]+) in all\\)");
  ASSERT_TRUE(std::regex_search(r.err, m, line)) << r.err;
  EXPECT_GT(std::stol(m[2]), 1000) << "the counter sees the start-up's allocations";
  std::istringstream seconds(m[1]);
  std::vector<long> counts;
  for (long n; seconds >> n;) counts.push_back(n);
  ASSERT_GE(counts.size(), 4u) << r.err;
  for (size_t i = 0; i < counts.size(); ++i)
    EXPECT_EQ(counts[i], 0) << "second " << i + 2 << " of the scene allocated";
}

TEST(DesktopWindow, WithoutJavaThereIsNoBannerStrip) {
  const std::string dir = shotDir();
  const AppRun r = runScript(DESKTOP_TESTAPP, dir, shotLine(dir, "no_java.png"), {"--no-java"});
  ASSERT_EQ(r.status, 0) << r.err;
  Shot s;
  ASSERT_TRUE(s.load(dir + "/no_java.png", kDesign));
  EXPECT_COLOUR(s, Vec2(270, 40), kBackground, 2, "where the banner would be");
  EXPECT_COLOUR(s, kFadedAt, over(kRed, 128, kBackground), 3, "red at opacity 128");
}

TEST(DesktopWindow, ATabletScreenGetsItsDesignHeightAndTheWindowItsShape) {
  const std::string dir = shotDir();
  const AppRun r =
      runScript(DESKTOP_TESTAPP, dir, shotLine(dir, "tablet.png"), {"--screen", "1536x2048"});
  ASSERT_EQ(r.status, 0) << r.err;
  Shot s;
  const Size design{540, 720};  // 540 wide, 2048 / (1536 / 540) rounded up
  ASSERT_TRUE(s.load(dir + "/tablet.png", design));
  EXPECT_EQ(s.image.width, 540);
  EXPECT_EQ(s.image.height, 720);
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 2, kCornerAt.y + 2), kOrange, 2, "corner sprite");
  EXPECT_COLOUR(s, kFadedAt, over(kRed, 128, kBackground), 3, "red at opacity 128");
  // The quarters' bottom row reaches into the top of this shorter design area.
  EXPECT_COLOUR(s, Vec2(kQuartersAt.x - 32, 718), kBottomLeft, 2, "quarters, cut by the top");
  expectBanner(s, design.width);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "no X display: run this through run_under_xvfb.sh\n");
    return 77;
  }
#ifdef DESKTOP_PRELOAD
  // The apps only, not this process (already running): see keep_libraries_loaded.c.
  ::setenv("LD_PRELOAD", DESKTOP_PRELOAD, 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);
#endif
  return RUN_ALL_TESTS();
}
