#pragma once

#include <optional>
#include <vector>

#include "engine/Geometry.h"
#include "engine/ImageButton.h"
#include "engine/Menu.h"

namespace engine {
class Layer;
}  // namespace engine

struct GameInfo;

namespace monkey {

// The items of a game as touches meet them at one moment, in window coordinates: what a
// finger can reach, and what stands in its way.
struct TouchField {
  struct Item {
    bool placed = false;  // an item the count asked for but that has no node is never reachable
    engine::Rect area;    // where a touch hits it
    bool revealed = false;
    bool hazard = false;
    bool moving = false;  // actions still run on it
  };
  engine::Rect window;                // touches land inside it, its border included
  std::vector<engine::Rect> buttons;  // enabled buttons on screen take the touches begun on them
  std::vector<Item> items;            // by index; a higher index lies on top
  // A revealed item takes the touches on it, except where a hidden item beneath has no point
  // of its own (every point of its area in the window lies under an item above it or a
  // button): then the topmost such item takes the touch. Without it (the dog game) a revealed
  // item takes every touch on it.
  bool reachWhollyCovered = false;
  // A revealed item leaves the window when its actions end, so it hides nothing for long.
  bool revealedLeaves = false;
};

enum class When {
  Now,         // with everything where it is this moment
  Eventually,  // once the revealed items that leave have left
};

// For each item, whether some point of its area in the window lies under no item above it
// and no button: a point of its own. It does not depend on what is revealed.
void pointsOfTheirOwn(const TouchField& field, std::vector<char>& own);

// The item a touch at p reveals by the game's rule (with `revealed` in place of the items'
// own flags), or -1. own is what pointsOfTheirOwn gives.
int itemTouchedAt(const TouchField& field, engine::Vec2 p, const std::vector<char>& revealed,
                  const std::vector<char>& own, When when);

// A point where a touch reveals item i, or nothing when there is none.
std::optional<engine::Vec2> pointReaching(const TouchField& field, size_t i,
                                          const std::vector<char>& revealed,
                                          const std::vector<char>& own, When when);

// Reveals, in `revealed`, every item that some sequence of touches from here can reach.
// Revealing an item never puts anything new in the way of another, so doing it greedily
// finds them all.
void revealAllReachable(const TouchField& field, std::vector<char>& revealed);

// Reads a game screen's items by its rules. drawOrder and revealed are the screen's fields;
// itemCount is how many items the screen plays with.
void readTouchField(const engine::Layer& screen, const GameInfo& rules, int itemCount,
                    int safeCount, const std::vector<int>& drawOrder,
                    const std::vector<int>& revealed, TouchField& out);

// The enabled buttons of enabled menus shown under root, in drawing order, each with its menu
// and its box in window coordinates: the one walk over the buttons that the monkey aims at
// and that the checks take as taking touches first.
// f(menu, button, box) is called for each.
template <class F>
void forEachEnabledButton(const engine::Node& root, F&& f) {
  if (!root.isVisible()) return;
  if (root.kind() == engine::NodeKind::Menu) {
    const auto& menu = static_cast<const engine::Menu&>(root);
    if (!menu.isEnabled()) return;
    for (const engine::Node* n = menu.parent(); n; n = n->parent())
      if (!n->isVisible()) return;
    const engine::Transform toWorld = menu.nodeToWorldTransform();
    for (const auto& c : menu.children()) {
      if (c->kind() != engine::NodeKind::Button || !c->isVisible()) continue;
      const auto& button = static_cast<const engine::ImageButton&>(*c);
      if (button.isEnabled()) f(menu, button, toWorld.applyToRect(button.boundingBox()));
    }
    return;
  }
  for (const auto& c : root.children()) forEachEnabledButton(*c, f);
}
// Their boxes alone.
void enabledButtonBoxes(const engine::Node& root, std::vector<engine::Rect>& out);

}  // namespace monkey
