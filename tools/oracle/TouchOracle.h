#pragma once

// Where a touch lands in the mini-games, read from the items as a dump shows them (places,
// picture rectangles, scales, rotations): what the tests, the monkey and the benchmarks hold
// the games to, and where they aim their touches. It is written apart from the games' own
// touch handling and shares none of its code, so that each checks the other.
//
// The rule it reads:
// - A touch that begins on an enabled button goes to the button; one outside the window
//   reaches nothing.
// - Otherwise the topmost item whose hit area holds the point takes the touch. Hidden, it is
//   revealed; revealed, the touch reveals nothing, except in the games that reach through a
//   revealed item (all but the dog's): there the topmost hidden item under the point is
//   revealed if it has no point of its own, and nothing is if it has one.
// - A point of its own: a point of the item's hit area, inside the window, that lies under
//   no later item's area and no button. Whether an item has one does not depend on what is
//   revealed.
// - Hit areas and window edges are closed: a point on an edge is inside.

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Geometry.h"
#include "engine/ImageButton.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/minigames/DogScene.h"
#include "game/minigames/Games.h"

namespace touch_oracle {

using engine::Rect;
using engine::Vec2;

inline bool holds(const Rect& r, Vec2 p) {
  return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

struct Item {
  bool placed = false;  // a count the window had no room for has no item, and takes nothing
  Rect area;            // its hit area in window coordinates
  bool revealed = false;
};

// The items of one game screen at one moment, and the rule's answers about them.
struct Field {
  Rect window;
  std::vector<Rect> buttons;  // enabled buttons on screen
  std::vector<Item> items;    // by index; a higher index lies on top
  bool throughRevealed = false;

  bool onButton(Vec2 p) const {
    return std::any_of(buttons.begin(), buttons.end(), [&](const Rect& b) { return holds(b, p); });
  }
  bool holdsItem(size_t j, Vec2 p) const { return items[j].placed && holds(items[j].area, p); }
  // The topmost item whose area holds p, or -1.
  int topmostAt(Vec2 p) const {
    for (size_t j = items.size(); j-- > 0;)
      if (holdsItem(j, p)) return int(j);
    return -1;
  }
  // Whether no item above i holds p.
  bool nothingAbove(size_t i, Vec2 p) const {
    for (size_t j = i + 1; j < items.size(); ++j)
      if (holdsItem(j, p)) return false;
    return true;
  }
  // Whether items above i hold p, and all of them are revealed.
  bool onlyRevealedAbove(size_t i, Vec2 p) const {
    bool any = false;
    for (size_t j = i + 1; j < items.size(); ++j) {
      if (!holdsItem(j, p)) continue;
      if (!items[j].revealed) return false;
      any = true;
    }
    return any;
  }

  enum class Pick { Any, Roomiest };
  // A point of item i's area in the window, off the buttons, where fits(p) holds; nothing
  // when there is none. The areas are closed and what fits here is always the area less some
  // of them, so wherever anything fits, the middle of some cell between neighbouring edges
  // fits too; and a middle keeps clear of the edges, which a reader of printed dumps may
  // place a hair apart. Roomiest takes the middle of the cell with the most room around it.
  template <class Fits>
  std::optional<Vec2> findPoint(size_t i, Fits&& fits, Pick pick = Pick::Roomiest) const {
    if (!items[i].placed) return std::nullopt;
    const Rect& a = items[i].area;
    const float x0 = std::max(a.minX(), window.minX()), x1 = std::min(a.maxX(), window.maxX());
    const float y0 = std::max(a.minY(), window.minY()), y1 = std::min(a.maxY(), window.maxY());
    if (x0 > x1 || y0 > y1) return std::nullopt;
    std::vector<float> xs{x0, x1}, ys{y0, y1};
    auto edgesOf = [&](const Rect& r) {
      for (float x : {r.minX(), r.maxX()})
        if (x > x0 && x < x1) xs.push_back(x);
      for (float y : {r.minY(), r.maxY()})
        if (y > y0 && y < y1) ys.push_back(y);
    };
    for (const Rect& b : buttons) edgesOf(b);
    for (const Item& it : items)
      if (it.placed) edgesOf(it.area);
    // Each axis as (middle, room) pairs; an area of no width is its one line.
    auto cells = [](std::vector<float>& cuts) {
      std::sort(cuts.begin(), cuts.end());
      cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
      std::vector<std::pair<float, float>> out;
      for (size_t k = 0; k + 1 < cuts.size(); ++k)
        out.push_back({cuts[k] + (cuts[k + 1] - cuts[k]) / 2, cuts[k + 1] - cuts[k]});
      if (out.empty()) out.push_back({cuts[0], 0});
      return out;
    };
    const auto cx = cells(xs), cy = cells(ys);
    std::optional<Vec2> best;
    float bestRoom = -1;
    for (const auto& [y, h] : cy)
      for (const auto& [x, w] : cx) {
        const Vec2 p(x, y);
        const float room = std::min(w, h);
        if (room <= bestRoom || onButton(p) || !fits(p)) continue;
        if (pick == Pick::Any) return p;
        best = p;
        bestRoom = room;
      }
    return best;
  }

  bool hasPointOfItsOwn(size_t i) const {
    const auto uncovered = [&](Vec2 p) { return nothingAbove(i, p); };
    return findPoint(i, uncovered, Pick::Any).has_value();
  }

  // The item a touch at p reveals, or -1.
  int touchedAt(Vec2 p) const {
    if (!holds(window, p) || onButton(p)) return -1;
    const int top = topmostAt(p);
    if (top < 0 || !items[size_t(top)].revealed) return top;
    if (!throughRevealed) return -1;
    for (size_t j = size_t(top); j-- > 0;)
      if (holdsItem(j, p) && !items[j].revealed) return hasPointOfItsOwn(j) ? -1 : int(j);
    return -1;
  }

  // A point where a touch reveals item i now, or nothing: a point of its own, or, for an
  // item with none, a point where only revealed items lie over it.
  std::optional<Vec2> pointFor(size_t i, Pick pick = Pick::Roomiest) const {
    if (!items[i].placed || items[i].revealed) return std::nullopt;
    const auto uncovered = [&](Vec2 p) { return nothingAbove(i, p); };
    const auto underRevealed = [&](Vec2 p) { return onlyRevealedAbove(i, p); };
    if (auto own = findPoint(i, uncovered, pick)) return own;
    if (!throughRevealed) return std::nullopt;
    return findPoint(i, underRevealed, pick);
  }

  // The items that some sequence of touches from here reveals, revealed ones included. With
  // revealedLeave, a revealed item is taken as gone from the field (the dog's bones leave the
  // window once their actions end). Revealing an item never stands in another's way: an
  // item's points of its own stay its own, and a hidden item above it that turns revealed
  // opens a way through; so revealing greedily finds them all.
  std::vector<char> reachable(bool revealedLeave) const {
    Field f = *this;
    auto leave = [&](size_t i) {
      if (revealedLeave) f.items[i].placed = false;
    };
    for (size_t i = 0; i < f.items.size(); ++i)
      if (f.items[i].revealed) leave(i);
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = f.items.size(); i-- > 0;) {
        if (f.items[i].revealed || !f.pointFor(i, Pick::Any)) continue;
        f.items[i].revealed = true;
        leave(i);
        changed = true;
      }
    }
    std::vector<char> out(f.items.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = f.items[i].revealed ? 1 : 0;
    return out;
  }
};

// An item's hit area, from its node: the 100 x 200 rectangle around its place, whatever its
// picture; a bone's is the upright box around its picture as drawn, turned and scaled about
// its centre. Places are in the screen layer, which stands at the window's origin (it moves
// only while it shakes, and the games read touches as if it did not).
inline Rect areaOf(const engine::Node& node, bool bone) {
  const Vec2 p = node.position();
  if (!bone) return {p.x - 50, p.y - 100, 100, 200};
  const auto& sprite = static_cast<const engine::Sprite&>(node);
  const float w = sprite.textureRect().size.width * node.scaleX();
  const float h = sprite.textureRect().size.height * node.scaleY();
  const double a = double(node.rotation()) * 3.14159265358979323846 / 180;
  const float ex = float((std::fabs(w * std::cos(a)) + std::fabs(h * std::sin(a))) / 2);
  const float ey = float((std::fabs(w * std::sin(a)) + std::fabs(h * std::cos(a))) / 2);
  return {p.x - ex, p.y - ey, 2 * ex, 2 * ey};
}

// The boxes, in window coordinates, of the buttons under node that take touches: shown
// buttons, enabled, in shown and enabled menus.
inline void enabledButtons(const engine::Node& node, std::vector<Rect>& out) {
  if (!node.isVisible()) return;
  if (node.kind() == engine::NodeKind::Menu) {
    if (!static_cast<const engine::Menu&>(node).isEnabled()) return;
    for (const auto& b : node.children())
      if (b->kind() == engine::NodeKind::Button && b->isVisible() &&
          static_cast<const engine::ImageButton&>(*b).isEnabled())
        out.push_back(node.nodeToWorldTransform().applyToRect(b->boundingBox()));
    return;
  }
  for (const auto& c : node.children()) enabledButtons(*c, out);
}

// The field of a game screen: its first `count` items, those listed in `revealed` revealed,
// the buttons of the scene it stands in, the window of the scene manager.
inline Field read(const engine::Layer& screen, const GameInfo& game, int count,
                  const std::vector<int>& revealed) {
  const bool dog = game.gameType == DogScene::kGameType;
  Field f;
  const engine::Size win = engine::SceneManager::instance().winSize();
  f.window = {0, 0, win.width, win.height};
  const engine::Node* root = &screen;
  while (root->parent()) root = root->parent();
  enabledButtons(*root, f.buttons);
  f.throughRevealed = !dog;
  f.items.assign(size_t(std::max(count, 0)), {});
  for (size_t i = 0; i < f.items.size(); ++i) {
    const engine::Node* node = screen.getChildByTag(game.flow.firstItemTag + int(i));
    if (!node) continue;
    f.items[i].placed = true;
    f.items[i].area = areaOf(*node, dog);
  }
  for (int r : revealed)
    if (r >= 0 && size_t(r) < f.items.size()) f.items[size_t(r)].revealed = true;
  return f;
}

}  // namespace touch_oracle
