#pragma once

#include <cstdint>
#include <vector>

#include "engine/DrawList.h"

namespace engine {

class Texture;

// A frame's quads gathered from one or more draw lists (the scene, then the platform's own
// overlay) into the single vertex array the GPU receives, and the draw calls over it. The
// renderer names each texture (its GPU handle), so two lists whose batches meet on the same
// texture share one call; a batch longer than 16-bit indices can reach is split.
class FrameBatcher {
 public:
  // 65536 vertices: what an unsigned short index reaches. Each call's vertices start at its
  // own offset, so the limit is per call, not per frame.
  static constexpr uint32_t kMaxQuadsPerDraw = 16384;

  // What a call's fragments compute: a picture as it is, a picture times the vertex colour
  // (its opacity), or the vertex colour alone.
  enum class Fill : uint8_t { kPicture, kTintedPicture, kColour };

  struct Draw {
    uint32_t texture;  // the renderer's name for the picture (a GPU texture)
    uint32_t firstQuad;
    uint32_t quadCount;
    Fill fill;
    bool blend;  // false where the call hides what is under it
  };

  void clear() {
    vertices_.clear();
    draws_.clear();
  }

  // nameOf(const Texture*) gives the renderer's name; null stands for a plain colour.
  // With shortcuts off every call is a blended, tinted picture: the reference.
  template <class NameOf>
  void append(const DrawList& list, NameOf&& nameOf, bool shortcuts = true) {
    const uint32_t base = uint32_t(vertices_.size() / 4);
    vertices_.insert(vertices_.end(), list.vertices().begin(), list.vertices().end());
    for (const DrawBatch& b : list.batches()) {
      Fill fill = Fill::kTintedPicture;
      if (shortcuts) fill = !b.texture ? Fill::kColour : b.fullOpacity ? Fill::kPicture : fill;
      add(nameOf(b.texture), base + b.firstQuad, b.quadCount, fill, !shortcuts || !b.opaque());
    }
  }

  const std::vector<DrawVertex>& vertices() const { return vertices_; }
  const std::vector<Draw>& draws() const { return draws_; }
  uint32_t quadCount() const { return uint32_t(vertices_.size() / 4); }

 private:
  void add(uint32_t texture, uint32_t first, uint32_t count, Fill fill, bool blend);

  std::vector<DrawVertex> vertices_;
  std::vector<Draw> draws_;
};

}  // namespace engine
