#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/Geometry.h"
#include "engine/ImageButton.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/minigames/DogScene.h"
#include "game/minigames/Games.h"

namespace minigames_test {

using engine::Rect;
using engine::Vec2;

// The items as a player sees them in a dump, read by the games' hit rule: the 100 x 200
// rectangle around an item's place, or a bone's box around its picture as drawn.
struct Board {
  Rect window;
  std::vector<Rect> buttons;  // enabled buttons on screen: a touch begun on one is theirs
  struct Item {
    bool placed = false;
    Rect area;
    bool revealed = false;
  };
  std::vector<Item> items;

  static Rect areaOf(const engine::Node& node, bool bone) {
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

  void read(const engine::Layer& layer, const GameInfo& game, int count,
            const std::vector<int>& revealed) {
    const engine::Size win = engine::SceneManager::instance().winSize();
    window = {0, 0, win.width, win.height};
    buttons.clear();
    for (const auto& c : layer.children()) {
      if (c->kind() != engine::NodeKind::Menu || !c->isVisible()) continue;
      if (!static_cast<const engine::Menu&>(*c).isEnabled()) continue;
      for (const auto& b : c->children())
        if (b->isVisible() && static_cast<const engine::ImageButton&>(*b).isEnabled())
          buttons.push_back(c->nodeToWorldTransform().applyToRect(b->boundingBox()));
    }
    items.assign(size_t(count), {});
    for (int i = 0; i < count; ++i) {
      const engine::Node* node = layer.getChildByTag(game.flow.firstItemTag + i);
      if (!node) continue;
      items[size_t(i)].placed = true;
      items[size_t(i)].area = areaOf(*node, game.gameType == DogScene::kGameType);
    }
    for (int r : revealed) items[size_t(r)].revealed = true;
  }

  // A point of item i's area in the window, off the buttons, that `fits`. The rectangles are
  // closed and what fits is the area less some of them, so where anything fits, the middle of
  // some cell between neighbouring edges does; and a middle stays clear of the edges, which
  // the test and the game may compute a hair apart.
  template <class Fits>
  std::optional<Vec2> find(size_t i, Fits&& fits) const {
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
    for (auto* v : {&xs, &ys}) {
      std::sort(v->begin(), v->end());
      v->erase(std::unique(v->begin(), v->end()), v->end());
      std::vector<float> middles;
      for (size_t k = 0; k + 1 < v->size(); ++k) middles.push_back(((*v)[k] + (*v)[k + 1]) / 2);
      if (!middles.empty()) *v = middles;  // else an area of no width: its one line
    }
    for (float y : ys)
      for (float x : xs) {
        const Vec2 p(x, y);
        if (std::none_of(buttons.begin(), buttons.end(),
                         [&](const Rect& b) { return b.containsPoint(p); }) &&
            fits(p))
          return p;
      }
    return std::nullopt;
  }
  // Whether every item above i whose area holds p is revealed (or, with `none`, whether no
  // item above i holds p at all).
  bool aboveAt(size_t i, Vec2 p, bool none) const {
    for (size_t j = i + 1; j < items.size(); ++j)
      if (items[j].placed && items[j].area.containsPoint(p) && (none || !items[j].revealed))
        return false;
    return true;
  }
  bool hasPointOfItsOwn(size_t i) const {
    return find(i, [&](Vec2 p) { return aboveAt(i, p, true); }).has_value();
  }
  // The topmost item whose area holds p, or -1.
  int topmostAt(Vec2 p) const {
    for (size_t j = items.size(); j-- > 0;)
      if (items[j].placed && items[j].area.containsPoint(p)) return int(j);
    return -1;
  }
  // The item a touch at p reveals: the topmost under it if hidden; under a revealed one, the
  // topmost hidden item beneath with no point of its own (not in the dog game); or none.
  int touchedAt(Vec2 p, bool dog) const {
    if (!window.containsPoint(p)) return -1;
    for (const Rect& b : buttons)
      if (b.containsPoint(p)) return -1;
    const int top = topmostAt(p);
    if (top < 0 || !items[size_t(top)].revealed) return top;
    if (dog) return -1;
    for (size_t j = size_t(top); j-- > 0;)
      if (items[j].placed && !items[j].revealed && items[j].area.containsPoint(p) &&
          !hasPointOfItsOwn(j))
        return int(j);
    return -1;
  }
  // Where a touch reveals item i: a point of its own, where it is the topmost item; or, for
  // an item with none, a point where only revealed items lie over it (not in the dog game,
  // where a drawn bone takes every touch on it).
  std::optional<Vec2> pointFor(size_t i, bool dog) const {
    if (auto own = find(i, [&](Vec2 p) { return aboveAt(i, p, true); })) return own;
    if (dog) return std::nullopt;
    return find(i, [&](Vec2 p) { return aboveAt(i, p, false); });
  }
};

}  // namespace minigames_test
