/*
 * Turns a run of quads into draw calls: while it carries on from the last call in texture and
 * position, that call is filled first, and the rest opens new ones.
 */
#include "engine/platform/gles2/FrameBatcher.h"

#include <algorithm>

namespace engine {

void FrameBatcher::add(uint32_t texture, uint32_t first, uint32_t count, Fill fill, bool blend) {
  while (count > 0) {
    if (!draws_.empty()) {
      Draw& last = draws_.back();
      if (last.texture == texture && last.firstQuad + last.quadCount == first &&
          last.quadCount < kMaxQuadsPerDraw) {
        // One call for the run: the more general fill and blending if its parts differ.
        const uint32_t take = std::min(count, kMaxQuadsPerDraw - last.quadCount);
        last.quadCount += take;
        if (last.fill != fill) last.fill = Fill::kTintedPicture;
        last.blend = last.blend || blend;
        first += take;
        count -= take;
        continue;
      }
    }
    // With no call to extend, 20000 quads give one of 16384 and one of 3616.
    const uint32_t take = std::min(count, kMaxQuadsPerDraw);
    draws_.push_back({texture, first, take, fill, blend});
    first += take;
    count -= take;
  }
}

}  // namespace engine
