/*
 * Flattens the shown scene into quads in drawing order, grouped into batches by texture.
 * buildDrawList clears the list, has appendNode walk the scene tree with transform and opacity
 * multiplied down it, and lays the transition veil on top. addQuad and addSolid work out edges and
 * colour, and pushQuad alone writes the four vertices and keeps the batches in step with them. The
 * helpers at the top measure and clip quads in that four-corner form.
 */
#include "engine/DrawList.h"

#include <algorithm>

#include "engine/Node.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"

namespace engine {
Rect quadBounds(const DrawVertex* v) {
  float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, v[i].x);
    x1 = std::max(x1, v[i].x);
    y0 = std::min(y0, v[i].y);
    y1 = std::max(y1, v[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool onAxes(const DrawVertex* v) {
  // A quarter turn fails this too: bottom-left and bottom-right then share x, not y.
  return v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x;
}

Rect clipTo(const Rect& r, const Rect& screen) {
  const float x0 = std::max(r.minX(), screen.minX()), x1 = std::min(r.maxX(), screen.maxX());
  const float y0 = std::max(r.minY(), screen.minY()), y1 = std::min(r.maxY(), screen.maxY());
  // A gap gives a negative span, held at zero: r from 0 to 10 against a screen starting at 20
  // gives x0 20, x1 10 and width 0.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool DrawBatch::opaque() const {
  return fullOpacity && (!texture || texture->isOpaque());
}

void DrawList::clear() {
  vertices_.clear();
  batches_.clear();
}

void DrawList::pushQuad(const Texture* texture, const Transform& t, const Edges& local,
                        const Edges& uv, Color4B c) {
  const uint32_t quad = uint32_t(quadCount());
  const bool full = c.a == 255;
  // Only the last batch may grow: joining an earlier one of the same texture would draw this quad
  // before those in between. One translucent quad clears fullOpacity for the whole batch.
  if (!batches_.empty() && batches_.back().texture == texture) {
    ++batches_.back().quadCount;
    batches_.back().fullOpacity = batches_.back().fullOpacity && full;
  } else {
    batches_.push_back({texture, quad, 1, full});
  }
  const Vec2 bl = t.apply({local.x0, local.y0}), br = t.apply({local.x1, local.y0});
  const Vec2 tl = t.apply({local.x0, local.y1}), tr = t.apply({local.x1, local.y1});
  // Texture rows run from the top: the quad's bottom shows the picture's y1.
  vertices_.push_back({bl.x, bl.y, uv.x0, uv.y1, c.r, c.g, c.b, c.a});
  vertices_.push_back({br.x, br.y, uv.x1, uv.y1, c.r, c.g, c.b, c.a});
  vertices_.push_back({tl.x, tl.y, uv.x0, uv.y0, c.r, c.g, c.b, c.a});
  vertices_.push_back({tr.x, tr.y, uv.x1, uv.y0, c.r, c.g, c.b, c.a});
}

void DrawList::addQuad(const Texture* texture, const Transform& t, Size size, const Rect& px,
                       uint8_t opacity) {
  if (opacity == 0) return;
  if (shortcuts_ && texture && texture->isFlat() && texture->flatColor().a == 255) {
    // Every pixel the same opaque colour: the same quad in that colour, with no picture to read.
    Color4B c = texture->flatColor();
    c.a = opacity;
    pushQuad(nullptr, t, {0, 0, size.width, size.height}, {0, 0, 1, 1}, c);
    return;
  }
  // Texture rectangles are in design pixels, whatever density the picture was made at.
  const Size design = texture ? texture->size() : Size(1, 1);
  // A picture of no width or height is divided by 1, not by zero.
  const float tw = design.width > 0 ? design.width : 1;
  const float th = design.height > 0 ? design.height : 1;
  pushQuad(texture, t, {0, 0, size.width, size.height},
           {px.minX() / tw, px.minY() / th, px.maxX() / tw, px.maxY() / th},
           {255, 255, 255, opacity});
}

void DrawList::addSolid(const Rect& r, Color4B c) {
  if (c.a == 0) return;
  pushQuad(nullptr, Transform(), {r.minX(), r.minY(), r.maxX(), r.maxY()}, {0, 0, 1, 1}, c);
}

void appendNode(DrawList& out, const Node& node, const Transform& parent, uint8_t parentOpacity) {
  if (!node.isVisible()) return;
  const Transform world = parent * node.nodeToParentTransform();
  // Opacities multiply as fractions of 255, rounded down: 128 under 128 gives 16384 / 255 = 64,
  // while 255 leaves the other unchanged.
  const uint8_t shown = uint8_t(unsigned(node.opacity()) * parentOpacity / 255);
  // Without cascading the children start again from 255, so they lose the opacity of nodes further
  // up as well.
  const uint8_t passed = node.cascadesOpacity() ? shown : 255;
  const auto& kids = node.children();
  // The second loop carries on where the first stopped, so children() must hold its negative
  // z-orders first.
  size_t i = 0;
  // Children below zero are drawn under their parent.
  for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i)
    appendNode(out, *kids[i], world, passed);
  Rect px;
  if (const Texture* tex = node.drawnTexture(px))
    out.addQuad(tex, world, node.contentSize(), px, shown);
  for (; i < kids.size(); ++i) appendNode(out, *kids[i], world, passed);
}

void buildDrawList(DrawList& out) {
  out.clear();
  SceneManager& sm = SceneManager::instance();
  const Scene* scene = sm.showsOutgoing() ? sm.outgoingScene() : sm.runningScene();
  if (scene) appendNode(out, *scene, Transform(), 255);
  const Size win = sm.winSize();
  const float veil = sm.transitionVeil();
  // Adding 0.5 rounds to the nearest step: a veil of 0.5 gives 128.
  if (veil > 0)
    out.addSolid({0, 0, win.width, win.height}, {0, 0, 0, uint8_t(veil * 255.0f + 0.5f)});
}

}  // namespace engine
