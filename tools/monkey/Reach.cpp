#include "tools/monkey/Reach.h"

#include <algorithm>

#include "engine/ImageButton.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "minigames/Games.h"

namespace monkey {
namespace {

using engine::Rect;
using engine::Vec2;

bool overlaps(const Rect& a, const Rect& b) {
  return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() &&
         b.minY() <= a.maxY();
}

bool shownOnScreen(const engine::Node& node) {
  for (const engine::Node* n = &node; n; n = n->parent())
    if (!n->isVisible()) return false;
  return true;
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

}  // namespace

std::optional<Vec2> pointReaching(const TouchField& field, size_t i,
                                  const std::vector<char>& revealed, When when) {
  const TouchField::Item& item = field.items[i];
  if (!item.placed || !overlaps(item.area, field.window)) return std::nullopt;
  const Rect region = intersection(item.area, field.window);

  std::vector<Rect> blockers;
  for (const Rect& b : field.buttons)
    if (overlaps(b, region)) blockers.push_back(b);
  for (size_t j = i + 1; j < field.items.size(); ++j) {
    const TouchField::Item& above = field.items[j];
    if (!above.placed || !overlaps(above.area, region)) continue;
    if (revealed[j]) {
      if (!field.revealedTakesTouch) continue;
      if (when == When::Eventually && field.revealedLeaves) continue;
    }
    blockers.push_back(above.area);
  }

  std::vector<float> xs, ys;
  probes(region.minX(), region.maxX(), blockers, true, xs);
  probes(region.minY(), region.maxY(), blockers, false, ys);
  for (float y : ys) {
    for (float x : xs) {
      const Vec2 p(x, y);
      bool free = true;
      for (const Rect& b : blockers) {
        if (b.containsPoint(p)) {
          free = false;
          break;
        }
      }
      if (free) return p;
    }
  }
  return std::nullopt;
}

void revealAllReachable(const TouchField& field, std::vector<char>& revealed) {
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = field.items.size(); i-- > 0;) {
      if (revealed[i] || !pointReaching(field, i, revealed, When::Eventually)) continue;
      revealed[i] = 1;
      changed = true;
    }
  }
}

void enabledButtonBoxes(const engine::Node& root, std::vector<Rect>& out) {
  if (!root.isVisible()) return;
  if (root.kind() == engine::NodeKind::Menu) {
    const auto& menu = static_cast<const engine::Menu&>(root);
    if (!menu.isEnabled() || !shownOnScreen(menu)) return;
    const engine::Transform toWorld = menu.nodeToWorldTransform();
    for (const auto& c : menu.children()) {
      if (c->kind() != engine::NodeKind::Button || !c->isVisible()) continue;
      if (!static_cast<const engine::ImageButton&>(*c).isEnabled()) continue;
      out.push_back(toWorld.applyToRect(c->boundingBox()));
    }
    return;
  }
  for (const auto& c : root.children()) enabledButtonBoxes(*c, out);
}

void readTouchField(const engine::Layer& screen, const GameInfo& rules, int itemCount,
                    int safeCount, const std::vector<int>& drawOrder,
                    const std::vector<int>& revealed, TouchField& out) {
  engine::SceneManager& sm = engine::SceneManager::instance();
  const engine::Size win = sm.winSize();
  out.window = Rect(0, 0, win.width, win.height);
  out.buttons.clear();
  if (sm.runningScene()) enabledButtonBoxes(*sm.runningScene(), out.buttons);
  out.revealedTakesTouch = rules.flow.revealedTakesTouch;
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
