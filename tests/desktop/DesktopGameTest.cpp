// The game itself in the window: each screen's pictures where the scene graph puts them,
// checked in the screenshots of scripted runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/AdBanner.h"
#include "tests/desktop/WindowRuns.h"
#include "tests/desktop/XGrab.h"

using namespace desktop_test;
using engine::AdBanner;
using engine::Size;
using engine::Vec2;

namespace {

#ifdef PARTYGAME_EXE
TEST(DesktopGame, TitleGameChoiceCountPanelAndEggGameShowTheirPictures) {
  const std::string dir = shotDir();
  // Positions as the screens lay them out on the 540 x 960 design of a 1080 x 1920 phone.
  const Vec2 start{270, 320}, eggCard{155, 596};
  // The count panel has grown to 1.05 about the window's centre.
  auto panel = [](float x, float y) {
    return Vec2(270 + 1.05f * (x - 270), 480 + 1.05f * (y - 480));
  };
  const Vec2 safePlus = panel(290, 575), ok = panel(210, 340);
  char taps[256];
  std::snprintf(taps, sizeof taps, "tap %g %g\n", double(start.x), double(start.y));
  std::string script =
      "wait 2.5\n" + shotLine(dir, "title.png") + taps + "wait 1.5\n" + shotLine(dir, "choice.png");
  std::snprintf(taps, sizeof taps, "tap %g %g\nwait 1.5\n", double(eggCard.x), double(eggCard.y));
  script += taps + shotLine(dir, "panel.png");
  std::snprintf(taps, sizeof taps, "tap %g %g\nwait 0.2\ntap %g %g\nwait 1.5\n", double(safePlus.x),
                double(safePlus.y), double(ok.x), double(ok.y));
  script += taps + shotLine(dir, "egg.png");
  const AppRun r = runScript(PARTYGAME_EXE, dir, script);
  ASSERT_EQ(r.status, 0) << r.err;

  Shot title, choice, count, egg;
  ASSERT_TRUE(title.load(dir + "/title.png", kDesign));
  ASSERT_TRUE(choice.load(dir + "/choice.png", kDesign));
  ASSERT_TRUE(count.load(dir + "/panel.png", kDesign));
  ASSERT_TRUE(egg.load(dir + "/egg.png", kDesign));

  // The two title words have landed; the start button is over everything.
  expectPictures(title, "title",
                 {{"main/main.png", {0, 0}, 0.85f, {0, 0}},
                  {"main/title.png", {270, 670}, 0.85f},
                  {"main/game.png", {270, 560}, 0.85f},
                  {"main/start_1.png", start, 1}},
                 {{1, 2, 3}, {2, 3}, {3}, {}});
  expectPictures(choice, "game choice",
                 {{"game/background.png", {270, 480}, 0.87f},
                  {"game/egg_1.png", eggCard, 0.8f},
                  {"game/radish_1.png", {385, 596}, 0.8f},
                  {"game/dog_1.png", {155, 262}, 0.8f},
                  {"game/balloon_1.png", {385, 262}, 0.8f}},
                 {{1, 2, 3, 4}, {}, {}, {}, {}});
  // Both counts at 0: the plus buttons are lit, the numbers read 0.
  expectPictures(count, "count panel",
                 {{"number/number_0.png", panel(215, 575), 0.735f},
                  {"number/number_0.png", panel(215, 415), 0.735f},
                  {"number/plus.png", safePlus, 0.735f},
                  {"number/ok_4.png", ok, 0.735f}},
                 {{}, {}, {}, {}});
  // One egg somewhere on the egg game's background.
  const Image eggBackground = resource("egg/background.png");
  const PictureCheck c = checkPicture(egg, eggBackground, {270, 480}, 0.85f, {0.5f, 0.5f},
                                      {{0, 0, 540, AdBanner::kHeight}});
  EXPECT_GE(c.sampled, 20);
  EXPECT_GE(c.matched * 100, c.sampled * 85)
      << "egg background matches at " << c.matched << " of " << c.sampled << "; " << c.firstMiss;
}

// The other three games and a game-over panel, on the same 540 x 960 design. The radish and
// dog games start with no items, so only their own scenery shows; the balloon game has one
// hazard, found by touching every slot in turn (touches on empty slots change nothing).
TEST(DesktopGame, RadishDogBalloonAndGameOverShowTheirPictures) {
  const std::string dir = shotDir();
  auto panel = [](float x, float y) {
    return Vec2(270 + 1.05f * (x - 270), 480 + 1.05f * (y - 480));
  };
  const Vec2 ok = panel(210, 340), hazardPlus = panel(290, 415);
  std::string script = "wait 2.5\ntap 270 320\nwait 1.5\n";
  auto tap = [&script](Vec2 p) {
    char line[64];
    std::snprintf(line, sizeof line, "tap %g %g\n", double(p.x), double(p.y));
    script += line;
  };
  // Radish, no items; back to the choice.
  tap({385, 596});
  script += "wait 1.5\n";
  tap(ok);
  script += "wait 4.4\n" + shotLine(dir, "radish.png");
  tap({495, 915});
  script += "wait 1.5\n";
  // Dog, no items; back.
  tap({155, 262});
  script += "wait 1.5\n";
  tap(ok);
  script += "wait 4.4\n" + shotLine(dir, "dog.png");
  tap({495, 915});
  script += "wait 1.5\n";
  // Balloons, one hazard.
  tap({385, 262});
  script += "wait 1.5\n";
  tap(hazardPlus);
  script += "wait 0.2\n";
  tap(ok);
  script += "wait 4.4\n" + shotLine(dir, "balloon.png");
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 5; ++row) {
      tap({float((2 * column + 1) * 67), float((2 * row + 1) * 76 + 210)});
      script += "wait 0.8\n";
    }
  }
  script += "wait 3.8\n" + shotLine(dir, "gameover.png");
  const AppRun r = runScript(PARTYGAME_EXE, dir, script);
  ASSERT_EQ(r.status, 0) << r.err;

  Shot radish, dog, balloon, over;
  ASSERT_TRUE(radish.load(dir + "/radish.png", kDesign));
  ASSERT_TRUE(dog.load(dir + "/dog.png", kDesign));
  ASSERT_TRUE(balloon.load(dir + "/balloon.png", kDesign));
  ASSERT_TRUE(over.load(dir + "/gameover.png", kDesign));

  // The field over the sky, the sun in the field's clear top, the back button top right.
  expectPictures(radish, "radish game",
                 {{"radish/background.png", {270, 480}, 0.85f},
                  {"radish/sun.png", {20, 940}, 0.6f, {0, 1}},
                  {"common/back.png", {495, 915}, 1}},
                 {{2}, {2}, {}});
  // The house hangs from the top with the head in its doorway; in the fifth second the head
  // rests between tilts and the nose is shrinking over it.
  expectPictures(dog, "dog game",
                 {{"dog/dogbackground.png", {270, 480}, 0.85f},
                  {"dog/housebody.png", {270, 965}, 0.88f, {0.5f, 1}},
                  {"dog/doghead.png", {270, 660}, 1},
                  {"common/back.png", {495, 915}, 1},
                  {"dog/nose.png", {250, 620}, 1, {0.5f, 0.5f}, false}},
                 {{1, 2, 3}, {2, 3}, {4}, {}, {}});
  // One balloon stands somewhere on the fairground: nine of ten samples still match. (The
  // back button, bottom right, lies where the banner strip is left out of every check.)
  expectPictures(balloon, "balloon game", {{"balloon/bg_2.png", {270, 480}, 0.85f}}, {{}});
  // The board has fallen to the centre over the curtain; its two buttons have faded in.
  expectPictures(over, "game over",
                 {{"common/gameover.png", {270, 480}, 0.8f},
                  {"common/again.png", {210, 350}, 0.8f},
                  {"common/home.png", {330, 350}, 0.8f}},
                 {{1, 2}, {}, {}});
  // Under the curtain the fairground is dimmed: darker than the picture itself.
  const Image bg = resource("balloon/bg_2.png");
  const PictureCheck dimmed = checkPicture(over, bg, {270, 480}, 0.85f);
  EXPECT_LT(dimmed.matched * 10, dimmed.sampled) << "the curtain dims what lies under it";
}
#endif

}  // namespace
