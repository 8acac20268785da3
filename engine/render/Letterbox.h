#pragma once

#include "engine/Geometry.h"

namespace engine {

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

}  // namespace engine
