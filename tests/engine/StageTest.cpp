// The stage-and-density rule: the portrait stage of a viewport, and the density of pictures a
// game takes on it before it has started (what the page asks for first).
#include <gtest/gtest.h>

#include <vector>

#include "engine/Stage.h"

using namespace engine;

namespace {

constexpr unsigned kPage = 1 | 2, kAll = 1 | 2 | 4;  // densities 1 and 2; 1, 2 and 3

TEST(Stage, IsTheWholeViewportWherePortraitEnoughElseTheLargestCentredNineBySixteen) {
  struct Case {
    int w, h;
    Stage want;  // x, y, width, height
  } cases[] = {
      {1080, 1920, {0, 0, 1080, 1920}},    // a phone
      {1082, 2402, {0, 0, 1082, 2402}},    // a tall phone
      {768, 1024, {0, 0, 768, 1024}},      // a 3:4 tablet: just portrait enough
      {769, 1024, {96, 0, 576, 1024}},     // a hair wider: the 9:16 stage
      {1280, 800, {415, 0, 450, 800}},     // a laptop's window
      {2402, 1082, {896, 0, 609, 1082}},   // a phone held sideways (608.6 rounds up)
      {1800, 2000, {337, 0, 1125, 2000}},  // a foldable's inner screen
      {8192, 1, {4095, 0, 1, 1}},          // never narrower than a pixel
      {0, 0, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const Stage s = Stage::of(c.w, c.h);
    EXPECT_EQ(std::vector<int>({s.x, s.y, s.width, s.height}),
              std::vector<int>({c.want.x, c.want.y, c.want.width, c.want.height}))
        << c.w << "x" << c.h;
  }
  // The stage's own shape is portrait: a game launched on it gets a portrait design.
  const Stage laptop = Stage::of(1280, 800);
  EXPECT_EQ(fixedWidthDesignSize({float(laptop.width), float(laptop.height)}, 540), Size(540, 960));
}

TEST(StageDensity, IsTheDensityOfTheStagesPixelsPerDesignPixel) {
  struct Case {
    int w, h;
    unsigned offered;
    int density;
  } cases[] = {
      {1080, 1920, kPage, 2},  // a phone: twice the design
      {720, 1280, kPage, 2},   // 1.33 design pixels
      {675, 1200, kPage, 1},   // exactly 1.25: still the least
      {676, 1200, kPage, 2},   // a pixel wider
      {1280, 800, kPage, 1},   // a laptop's window: its 450-wide stage
      {2560, 1440, kPage, 2},  // a monitor's: an 810-wide stage
      {1440, 3200, kAll, 3},   // a dense phone where 3x is offered,
      {1440, 3200, kPage, 2},  // and the nearest where it is not
      {1350, 2400, kAll, 2},   // exactly 2.5
      // A pixel wider, but the design's height rounds up to 961, so its pixels per design
      // pixel fall back to just under 2.5: the stage's width alone would say 3.
      {1351, 2402, kAll, 2},
      {1352, 2404, kAll, 3},
      {2402, 1082, kPage, 1},  // a phone held sideways: a 609-wide stage
      {0, 0, kPage, 1},
      {1080, 1920, 0, 2},  // none offered: the one the scale asks for
  };
  for (const Case& c : cases)
    EXPECT_EQ(densityForViewport(c.w, c.h, 540, c.offered), c.density)
        << c.w << "x" << c.h << ", offered " << c.offered;
}

}  // namespace
