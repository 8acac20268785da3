#include "engine/DrawList.h"

#include "engine/Node.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"

namespace engine {

void DrawList::clear() {
  vertices_.clear();
  batches_.clear();
}

void DrawList::push(const Texture* texture) {
  const uint32_t quad = uint32_t(quadCount());
  if (!batches_.empty() && batches_.back().texture == texture) {
    ++batches_.back().quadCount;
  } else {
    batches_.push_back({texture, quad, 1});
  }
}

void DrawList::addQuad(const Texture* texture, const Transform& t, Size size, const Rect& px,
                       uint8_t opacity) {
  if (opacity == 0) return;
  // Texture rectangles are in design pixels, whatever density the picture was made at.
  const Size design = texture ? texture->size() : Size(1, 1);
  const float tw = design.width > 0 ? design.width : 1;
  const float th = design.height > 0 ? design.height : 1;
  const float u0 = px.minX() / tw, u1 = px.maxX() / tw;
  const float v0 = px.minY() / th, v1 = px.maxY() / th;
  push(texture);
  const Vec2 bl = t.apply({0, 0}), br = t.apply({size.width, 0});
  const Vec2 tl = t.apply({0, size.height}), tr = t.apply({size.width, size.height});
  vertices_.push_back({bl.x, bl.y, u0, v1, 255, 255, 255, opacity});
  vertices_.push_back({br.x, br.y, u1, v1, 255, 255, 255, opacity});
  vertices_.push_back({tl.x, tl.y, u0, v0, 255, 255, 255, opacity});
  vertices_.push_back({tr.x, tr.y, u1, v0, 255, 255, 255, opacity});
}

void DrawList::addSolid(const Rect& r, Color4B c) {
  if (c.a == 0) return;
  push(nullptr);
  vertices_.push_back({r.minX(), r.minY(), 0, 1, c.r, c.g, c.b, c.a});
  vertices_.push_back({r.maxX(), r.minY(), 1, 1, c.r, c.g, c.b, c.a});
  vertices_.push_back({r.minX(), r.maxY(), 0, 0, c.r, c.g, c.b, c.a});
  vertices_.push_back({r.maxX(), r.maxY(), 1, 0, c.r, c.g, c.b, c.a});
}

void appendNode(DrawList& out, const Node& node, const Transform& parent, uint8_t parentOpacity) {
  if (!node.isVisible()) return;
  const Transform world = parent * node.nodeToParentTransform();
  const uint8_t shown = uint8_t(unsigned(node.opacity()) * parentOpacity / 255);
  const uint8_t passed = node.cascadesOpacity() ? shown : 255;
  const auto& kids = node.children();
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
  const float veil = sm.transitionVeil();
  if (veil > 0) {
    const Size win = sm.winSize();
    out.addSolid({0, 0, win.width, win.height}, {0, 0, 0, uint8_t(veil * 255.0f + 0.5f)});
  }
}

}  // namespace engine
