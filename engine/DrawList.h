#pragma once

#include <cstdint>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Node;
class Texture;

// One corner of a quad in design pixels (origin bottom-left), with its texture coordinates
// (0..1, origin top-left of the picture) and its colour (RGBA, not premultiplied).
struct DrawVertex {
  float x, y;
  float u, v;
  uint8_t r, g, b, a;
};

// Consecutive quads that share one texture (null: a plain colour).
struct DrawBatch {
  const Texture* texture;
  uint32_t firstQuad;
  uint32_t quadCount;
};

// What a frame shows, flattened into quads in drawing order. Four vertices a quad: bottom-
// left, bottom-right, top-left, top-right. Its storage is kept from frame to frame, so
// building it again allocates nothing once it has grown to the busiest screen.
class DrawList {
 public:
  void clear();
  void addQuad(const Texture* texture, const Transform& toWindow, Size size, const Rect& pixels,
               uint8_t opacity);
  void addSolid(const Rect& area, Color4B color);

  const std::vector<DrawVertex>& vertices() const { return vertices_; }
  const std::vector<DrawBatch>& batches() const { return batches_; }
  size_t quadCount() const { return vertices_.size() / 4; }

 private:
  void push(const Texture* texture);
  std::vector<DrawVertex> vertices_;
  std::vector<DrawBatch> batches_;
};

// Builds the list for what the scene manager shows now: the running scene (or, in the first
// half of a fade, the one being left) and the fade's black veil over it.
void buildDrawList(DrawList& out);
// The same for one subtree, drawn with the given transform and opacity.
void appendNode(DrawList& out, const Node& node, const Transform& parent, uint8_t parentOpacity);

}  // namespace engine
