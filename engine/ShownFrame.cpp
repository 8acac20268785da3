/*
 * Keeps the visible quads of the last remembered draw list and compares a new list against them.
 * Both methods must walk batches and quads in the same order and skip quads by the same
 * reachesWindow test, or equal frames would compare as different. How quads are grouped into
 * batches is not compared.
 */
#include "engine/ShownFrame.h"

#include <cstring>

#include "engine/Texture.h"

namespace engine {

bool reachesWindow(const DrawVertex* v, Size window) {
  // A clipped rectangle without area counts as not reaching the window.
  const Rect r = clipTo(quadBounds(v), {0, 0, window.width, window.height});
  return r.size.width > 0 && r.size.height > 0;
}

bool ShownFrame::same(const DrawList& list, const FrameSetting& setting) const {
  if (!valid_ || !(setting == setting_)) return false;
  const std::vector<DrawVertex>& vertices = list.vertices();
  size_t n = 0;  // quads matched so far
  for (const DrawBatch& b : list.batches()) {
    const uint64_t picture = b.texture ? b.texture->serial() : 0;
    for (uint32_t q = b.firstQuad; q < b.firstQuad + b.quadCount; ++q) {
      const DrawVertex* v = &vertices[size_t(q) * 4];
      if (!reachesWindow(v, setting.design)) continue;
      // The count is tested first: it keeps both lookups in range when the list has more visible
      // quads than were remembered.
      if (n == pictures_.size() || pictures_[n] != picture ||
          std::memcmp(v, &vertices_[n * 4], 4 * sizeof(DrawVertex)) != 0)
        return false;
      ++n;
    }
  }
  // Fewer quads than before is a change too: 2 matched of 3 remembered gives false.
  return n == pictures_.size();
}

void ShownFrame::remember(const DrawList& list, const FrameSetting& setting) {
  setting_ = setting;
  valid_ = true;
  pictures_.clear();
  vertices_.clear();
  // Grown with the list's own storage, so that it too stops growing when the list does.
  pictures_.reserve(list.vertices().capacity() / 4);
  vertices_.reserve(list.vertices().capacity());
  const std::vector<DrawVertex>& vertices = list.vertices();
  for (const DrawBatch& b : list.batches()) {
    const uint64_t picture = b.texture ? b.texture->serial() : 0;
    for (uint32_t q = b.firstQuad; q < b.firstQuad + b.quadCount; ++q) {
      const DrawVertex* v = &vertices[size_t(q) * 4];
      if (!reachesWindow(v, setting.design)) continue;
      pictures_.push_back(picture);
      vertices_.insert(vertices_.end(), v, v + 4);
    }
  }
}

}  // namespace engine
