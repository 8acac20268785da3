#include "engine/platform/gles2/FrameBatcher.h"

#include <algorithm>

namespace engine {

void FrameBatcher::add(uint32_t texture, uint32_t first, uint32_t count) {
  while (count > 0) {
    if (!draws_.empty()) {
      Draw& last = draws_.back();
      if (last.texture == texture && last.firstQuad + last.quadCount == first &&
          last.quadCount < kMaxQuadsPerDraw) {
        const uint32_t take = std::min(count, kMaxQuadsPerDraw - last.quadCount);
        last.quadCount += take;
        first += take;
        count -= take;
        continue;
      }
    }
    const uint32_t take = std::min(count, kMaxQuadsPerDraw);
    draws_.push_back({texture, first, take});
    first += take;
    count -= take;
  }
}

}  // namespace engine
