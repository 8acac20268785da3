#include "engine/render/AdBanner.h"

namespace engine {

const DrawList& AdBanner::strip(Size design) {
  if (!(builtFor_ == design) || strip_.quadCount() == 0) {
    build(strip_, design);
    builtFor_ = design;
  }
  return strip_;
}

void AdBanner::build(DrawList& out, Size design) {
  out.clear();
  const float x0 = (design.width - kWidth) / 2;
  out.addSolid({x0, 0, kWidth, kHeight}, kBorder);
  constexpr float border = 3;
  out.addSolid({x0 + border, border, kWidth - 2 * border, kHeight - 2 * border}, kFill);
  // "AD" in block letters: two letters of 36 x 48 with strokes of 8, 16 apart, centred.
  constexpr float h = 48, w = 36, s = 8, gap = 16;
  const float left = x0 + (kWidth - (2 * w + gap)) / 2;
  const float bottom = (kHeight - h) / 2;
  // A: two legs, a roof, a bar.
  out.addSolid({left, bottom, s, h}, kText);
  out.addSolid({left + w - s, bottom, s, h}, kText);
  out.addSolid({left + s, bottom + h - s, w - 2 * s, s}, kText);
  out.addSolid({left + s, bottom + h / 2 - s / 2, w - 2 * s, s}, kText);
  // D: a back, a top and a bottom, and a front set in at the corners.
  const float d = left + w + gap;
  out.addSolid({d, bottom, s, h}, kText);
  out.addSolid({d + s, bottom + h - s, w - 2 * s, s}, kText);
  out.addSolid({d + s, bottom, w - 2 * s, s}, kText);
  out.addSolid({d + w - s, bottom + s, s, h - 2 * s}, kText);
}

}  // namespace engine
