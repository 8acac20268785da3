#pragma once

#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/render/Letterbox.h"
#include "tests/desktop/TestPictures.h"

namespace desktop_test {

// A picture read back from a PNG (a screenshot, or one of the game's pictures), RGBA rows
// from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
  bool load(const std::string& path);
  Rgba at(int x, int y) const;
  // True where the 5 x 5 pixels around (x, y) are opaque and of one colour, so a sample
  // there does not depend on how the edge of a shape was filtered.
  bool flatAround(int x, int y) const;
};

// A screenshot of a window that shows a design area letterboxed.
struct Shot {
  Image image;
  engine::Letterbox box;
  bool load(const std::string& path, engine::Size design);
  // The colour shown at a design point (origin bottom-left).
  Rgba at(engine::Vec2 design) const;
};

bool close(Rgba a, Rgba b, int tolerance);
std::string str(Rgba c);
// src at its own alpha times opacity over an opaque dst, in straight alpha.
Rgba over(Rgba src, int opacity, Rgba dst);

// How much of a picture drawn at a design place with a scale and an anchor is seen as it is
// in the screenshot: only flat, opaque pixels of the picture are sampled, on a grid, and only
// outside the given design rectangles (what covers it). Returns the number of samples that
// matched and writes the number taken.
struct PictureCheck {
  int sampled = 0;
  int matched = 0;
  std::string firstMiss;
};
PictureCheck checkPicture(const Shot& shot, const Image& picture, engine::Vec2 position,
                          float scale, engine::Vec2 anchor = {0.5f, 0.5f},
                          const std::vector<engine::Rect>& covered = {}, int tolerance = 14);
// The design rectangle a picture covers when drawn so.
engine::Rect placed(const Image& picture, engine::Vec2 position, float scale,
                    engine::Vec2 anchor = {0.5f, 0.5f});

}  // namespace desktop_test
