/*
 * Turns a viewport's whole pixels into a portrait stage, that stage into a design size, and the
 * ratio of the two into a picture density; densityForViewport chains the three steps.
 */
#include "engine/Stage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Resources.h"

namespace engine {

Stage Stage::of(int viewportWidth, int viewportHeight) {
  const int w = std::max(viewportWidth, 1), h = std::max(viewportHeight, 1);
  // Widened to 64 bits so that large viewports cannot overflow the products.
  if (int64_t(w) * 4 <= int64_t(h) * 3) return {0, 0, w, h};
  // Adding 8 rounds to the nearest pixel: 1920 x 1080 gives 9728 / 16 = 608, placed at x = 656.
  const int sw = std::clamp(int((int64_t(h) * 9 + 8) / 16), 1, w);
  return {(w - sw) / 2, 0, sw, h};
}

Size fixedWidthDesignSize(Size screen, float designWidth) {
  if (!(screen.width > 0) || !(screen.height > 0) || !(designWidth > 0)) return {designWidth, 0};
  const float s = screen.width / designWidth;
  return {designWidth, std::ceil(screen.height / s)};
}

int densityForScale(float contentScale, unsigned presentMask) {
  int wanted = 3;
  if (!(contentScale > 1.25f))  // a scale that is not a number asks for the least
    wanted = 1;
  else if (contentScale <= 2.5f)
    wanted = 2;
  // A mask with none of the three low bits set also ends here, without a search.
  if (presentMask & (1u << (wanted - 1)) || (presentMask & 7u) == 0) return wanted;
  for (int step = 1; step < Resources::kMaxDensity; ++step) {
    const int up = wanted + step, down = wanted - step;
    // Testing up before down settles a tie on the higher density.
    if (up <= Resources::kMaxDensity && presentMask & (1u << (up - 1))) return up;
    if (down >= 1 && presentMask & (1u << (down - 1))) return down;
  }
  return wanted;
}

int densityForViewport(int viewportWidth, int viewportHeight, float designWidth, unsigned offered) {
  const Stage stage = Stage::of(viewportWidth, viewportHeight);
  const Size screen(float(stage.width), float(stage.height));
  const Size design = fixedWidthDesignSize(screen, designWidth);
  // The design height was rounded up, so the height ratio can be slightly the smaller.
  const float scale = std::min(screen.width / design.width, screen.height / design.height);
  return densityForScale(scale, offered);
}

}  // namespace engine
