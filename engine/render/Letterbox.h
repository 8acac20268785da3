#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/Geometry.h"

namespace engine {

// The portrait screen the game gets inside a viewport of whole pixels, as on a phone locked
// to portrait: the whole viewport where it is portrait enough (its width at most 3/4 of its
// height, a 3:4 tablet included), else the largest centred 9:16 rectangle. A platform that
// draws launches the game with the stage's size as the device's screen, so the design keeps
// a portrait shape in a landscape window; the letterbox then puts the design on the stage.
struct Stage {
  int x = 0, y = 0;  // top-left corner in viewport pixels
  int width = 0, height = 0;

  static Stage of(int viewportWidth, int viewportHeight) {
    const int w = std::max(viewportWidth, 1), h = std::max(viewportHeight, 1);
    if (int64_t(w) * 4 <= int64_t(h) * 3) return {0, 0, w, h};
    const int sw = std::clamp(int((int64_t(h) * 9 + 8) / 16), 1, w);
    return {(w - sw) / 2, 0, sw, h};
  }
};

// What a drawing platform shows round the stage: a calm dark slate, not the black of a
// screen that is off. The page behind the browser's canvas has the same colour.
struct SurroundColour {
  static constexpr float r = 0.16f, g = 0.19f, b = 0.24f;
};

// Where the design area lands in a target of whole pixels (a window or its drawable): the
// largest rectangle of the design's aspect ratio, centred, with the surround on the other
// sides. Pixel coordinates here have their origin top-left, as window systems count them;
// design coordinates have theirs bottom-left.
struct Letterbox {
  int x = 0, y = 0;  // top-left corner of the picture in target pixels
  int width = 0, height = 0;
  Size design;

  static Letterbox fit(Size design, int targetWidth, int targetHeight);

  // The design point under a target pixel position; outside the picture it extrapolates, so
  // a finger dragged into a bar keeps moving the same way.
  Vec2 toDesign(float px, float py) const;
  bool contains(float px, float py) const;
};

// The design area a platform draws now: the window's size in design pixels once the app has
// laid its design on the view; until then the app's design size the platform was opened
// with (PlatformConfig::design).
Size stageDesignSize(Size opened);

}  // namespace engine
