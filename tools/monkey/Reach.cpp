#include "tools/monkey/Reach.h"

#include <algorithm>

#include "engine/Layer.h"
#include "engine/SceneManager.h"
#include "game/minigames/Games.h"

namespace monkey {
namespace {

using engine::Rect;
using engine::Vec2;

bool overlaps(const Rect& a, const Rect& b) {
  return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() &&
         b.minY() <= a.maxY();
}

Rect intersection(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
  const float y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

// The coordinates worth trying along one axis of [lo, hi]: the ends, every edge of a
// blocker inside, and the middle of each stretch between two of them. The rectangles are
// closed, so every cell of their arrangement holds one of these.
void probes(float lo, float hi, const std::vector<Rect>& blockers, bool xAxis,
            std::vector<float>& out) {
  std::vector<float> edges{lo, hi};
  for (const Rect& b : blockers) {
    const float both[2] = {xAxis ? b.minX() : b.minY(), xAxis ? b.maxX() : b.maxY()};
    for (float e : both)
      if (e > lo && e < hi) edges.push_back(e);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  out.clear();
  for (size_t k = 0; k < edges.size(); ++k) {
    out.push_back(edges[k]);
    if (k + 1 < edges.size()) out.push_back(edges[k] + (edges[k + 1] - edges[k]) / 2);
  }
}

// The probes over an item's region, with the rectangles that may change the answer inside it.
void regionProbes(const Rect& region, const std::vector<Rect>& edges, std::vector<float>& xs,
                  std::vector<float>& ys) {
  probes(region.minX(), region.maxX(), edges, true, xs);
  probes(region.minY(), region.maxY(), edges, false, ys);
}

}  // namespace

void pointsOfTheirOwn(const TouchField& field, std::vector<char>& own) {
  own.assign(field.items.size(), 0);
  std::vector<Rect> blockers;
  std::vector<float> xs, ys;
  for (size_t i = 0; i < field.items.size(); ++i) {
    const TouchField::Item& item = field.items[i];
    if (!item.placed || !overlaps(item.area, field.window)) continue;
    const Rect region = intersection(item.area, field.window);
    blockers.clear();
    for (const Rect& b : field.buttons)
      if (overlaps(b, region)) blockers.push_back(b);
    for (size_t j = i + 1; j < field.items.size(); ++j)
      if (field.items[j].placed && overlaps(field.items[j].area, region))
        blockers.push_back(field.items[j].area);
    regionProbes(region, blockers, xs, ys);
    for (size_t a = 0; a < ys.size() && !own[i]; ++a) {
      for (size_t b = 0; b < xs.size() && !own[i]; ++b) {
        const Vec2 p(xs[b], ys[a]);
        own[i] = std::none_of(blockers.begin(), blockers.end(),
                              [&](const Rect& r) { return r.containsPoint(p); });
      }
    }
  }
}

int itemTouchedAt(const TouchField& field, Vec2 p, const std::vector<char>& revealed,
                  const std::vector<char>& own, When when) {
  if (!field.window.containsPoint(p)) return -1;
  for (const Rect& b : field.buttons)
    if (b.containsPoint(p)) return -1;
  // Revealed items that leave the window will have left.
  const bool gone = when == When::Eventually && field.revealedLeaves;
  int top = int(field.items.size()) - 1;
  for (; top >= 0; --top) {
    const TouchField::Item& item = field.items[size_t(top)];
    if (item.placed && item.area.containsPoint(p) && !(gone && revealed[size_t(top)])) break;
  }
  if (top < 0) return -1;
  if (!revealed[size_t(top)]) return top;
  if (!field.reachWhollyCovered) return -1;
  for (int i = top - 1; i >= 0; --i) {
    const TouchField::Item& item = field.items[size_t(i)];
    if (item.placed && item.area.containsPoint(p) && !revealed[size_t(i)] && !own[size_t(i)])
      return i;
  }
  return -1;
}

std::optional<Vec2> pointReaching(const TouchField& field, size_t i,
                                  const std::vector<char>& revealed, const std::vector<char>& own,
                                  When when) {
  const TouchField::Item& item = field.items[i];
  if (!item.placed || !overlaps(item.area, field.window)) return std::nullopt;
  const Rect region = intersection(item.area, field.window);
  // Every rectangle whose edges can change the answer within the region.
  std::vector<Rect> edges;
  for (const Rect& b : field.buttons)
    if (overlaps(b, region)) edges.push_back(b);
  for (size_t j = 0; j < field.items.size(); ++j)
    if (j != i && field.items[j].placed && overlaps(field.items[j].area, region))
      edges.push_back(field.items[j].area);
  std::vector<float> xs, ys;
  regionProbes(region, edges, xs, ys);
  for (float y : ys)
    for (float x : xs)
      if (itemTouchedAt(field, {x, y}, revealed, own, when) == int(i)) return Vec2(x, y);
  return std::nullopt;
}

void revealAllReachable(const TouchField& field, std::vector<char>& revealed) {
  std::vector<char> own;
  pointsOfTheirOwn(field, own);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = field.items.size(); i-- > 0;) {
      if (revealed[i] || !pointReaching(field, i, revealed, own, When::Eventually)) continue;
      revealed[i] = 1;
      changed = true;
    }
  }
}

void enabledButtonBoxes(const engine::Node& root, std::vector<Rect>& out) {
  forEachEnabledButton(
      root, [&](const engine::Menu&, const engine::ImageButton&, Rect box) { out.push_back(box); });
}

void readTouchField(const engine::Layer& screen, const GameInfo& rules, int itemCount,
                    int safeCount, const std::vector<int>& drawOrder,
                    const std::vector<int>& revealed, TouchField& out) {
  engine::SceneManager& sm = engine::SceneManager::instance();
  const engine::Size win = sm.winSize();
  out.window = Rect(0, 0, win.width, win.height);
  out.buttons.clear();
  if (sm.runningScene()) enabledButtonBoxes(*sm.runningScene(), out.buttons);
  out.reachWhollyCovered = rules.flow.reachWhollyCovered;
  out.revealedLeaves = rules.revealedLeaves;
  out.items.assign(size_t(std::max(itemCount, 0)), {});
  for (size_t i = 0; i < out.items.size(); ++i) {
    TouchField::Item& item = out.items[i];
    item.hazard = i < drawOrder.size() && drawOrder[i] > safeCount;
    const engine::Node* node = screen.getChildByTag(rules.flow.firstItemTag + int(i));
    if (!node) continue;
    item.placed = true;
    // The games compare the touch's window position with their items' places in the screen
    // layer, as if the layer stood at the origin (it moves only while it shakes).
    const Vec2 p = node->position();
    item.area = rules.flow.hitArea == HitArea::FixedRect ? Rect(p.x - 50, p.y - 100, 100, 200)
                                                         : node->boundingBox();
    item.moving = node->numberOfRunningActions() > 0;
  }
  for (int r : revealed)
    if (r >= 0 && size_t(r) < out.items.size()) out.items[size_t(r)].revealed = true;
}

}  // namespace monkey
