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

// The smallest rectangle that holds a quad (its four corners), and what of a rectangle lies
// within another (of no size where nothing does).
Rect quadBounds(const DrawVertex* corners);
// Whether a quad's corners (bottom-left, bottom-right, top-left, top-right) lie on the
// screen's axes: unrotated, though perhaps mirrored.
bool onAxes(const DrawVertex* corners);
Rect clipTo(const Rect& r, const Rect& within);

// Consecutive quads that share one texture (null: a plain colour).
struct DrawBatch {
  const Texture* texture;
  uint32_t firstQuad;
  uint32_t quadCount;
  // Every quad at full opacity: a picture then needs no colour applied, and an opaque
  // picture (or a plain colour) hides what is under it, so it needs no blending.
  bool fullOpacity;
  bool opaque() const;
};

// What a frame shows, flattened into quads in drawing order. Four vertices a quad: bottom-
// left, bottom-right, top-left, top-right. Its storage is kept from frame to frame, so
// building it again allocates nothing once it has grown to the busiest screen.
//
// A quad at opacity 0 is never added, and a picture of one opaque colour is drawn as that
// colour, with no picture to read.
class DrawList {
 public:
  void clear();
  void addQuad(const Texture* texture, const Transform& toWindow, Size size, const Rect& pixels,
               uint8_t opacity);
  void addSolid(const Rect& area, Color4B color);
  // Off: every quad as its node gives it; the reference that the shortcuts (a flat picture
  // drawn as its colour) are checked against. On by default.
  void setShortcuts(bool on) { shortcuts_ = on; }
  bool shortcuts() const { return shortcuts_; }

  const std::vector<DrawVertex>& vertices() const { return vertices_; }
  const std::vector<DrawBatch>& batches() const { return batches_; }
  size_t quadCount() const { return vertices_.size() / 4; }

 private:
  struct Edges {
    float x0, y0, x1, y1;
  };
  // local: the quad before the transform; uv: what of the picture it shows (y0 its top row).
  void pushQuad(const Texture* texture, const Transform& t, const Edges& local, const Edges& uv,
                Color4B color);
  std::vector<DrawVertex> vertices_;
  std::vector<DrawBatch> batches_;
  bool shortcuts_ = true;
};

// Builds the list for what the scene manager shows now: the running scene (or, in the first
// half of a fade, the one being left) and the fade's black veil over it. What lies under an
// opaque quad is left to the renderer's batcher, which drops it with the rest it hides.
void buildDrawList(DrawList& out);
// The same for one subtree, drawn with the given transform and opacity.
void appendNode(DrawList& out, const Node& node, const Transform& parent, uint8_t parentOpacity);

}  // namespace engine
