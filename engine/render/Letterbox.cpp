#include "engine/render/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox Letterbox::fit(Size design, int targetWidth, int targetHeight) {
  Letterbox box;
  box.design = design;
  if (targetWidth <= 0 || targetHeight <= 0 || !(design.width > 0) || !(design.height > 0))
    return box;
  const double scale =
      std::min(double(targetWidth) / design.width, double(targetHeight) / design.height);
  // Rounded to whole pixels, the picture may be off its exact aspect by under a pixel; that
  // is invisible, while a fractional viewport would blur every edge.
  box.width = std::max(1, int(std::lround(design.width * scale)));
  box.height = std::max(1, int(std::lround(design.height * scale)));
  // The fixed-width rule rounds the design's height up, so a design made for this very
  // target can fall short of its width by under a design pixel; a sliver of surround there
  // would stand as a line at the edge, so the picture fills that side.
  if (targetWidth - box.width < scale) box.width = targetWidth;
  if (targetHeight - box.height < scale) box.height = targetHeight;
  box.width = std::min(box.width, targetWidth);
  box.height = std::min(box.height, targetHeight);
  box.x = (targetWidth - box.width) / 2;
  box.y = (targetHeight - box.height) / 2;
  return box;
}

Vec2 Letterbox::toDesign(float px, float py) const {
  if (width <= 0 || height <= 0) return {};
  const float dx = (px - float(x)) * design.width / float(width);
  const float dy = (py - float(y)) * design.height / float(height);
  return {dx, design.height - dy};
}

bool Letterbox::contains(float px, float py) const {
  return px >= float(x) && px < float(x + width) && py >= float(y) && py < float(y + height);
}

}  // namespace engine
