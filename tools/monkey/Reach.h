#pragma once

#include <vector>

#include "engine/Geometry.h"
#include "engine/ImageButton.h"
#include "engine/Menu.h"
#include "tools/oracle/TouchOracle.h"

namespace engine {
class Layer;
}  // namespace engine

struct GameInfo;

namespace monkey {

// The items of a game as touches meet them at one moment: where touches land, by the touch
// rule's independent reading, and what the checks add to it.
struct TouchField {
  touch_oracle::Field touch;
  std::vector<char> hazard;  // by index
  std::vector<char> moving;  // by index: actions still run on it
  // A revealed item leaves the window when its actions end, so it hides nothing for long.
  bool revealedLeaves = false;
};

// Reads a game screen's items by its rules. drawOrder and revealed are the screen's fields;
// itemCount is how many items the screen plays with.
void readTouchField(const engine::Layer& screen, const GameInfo& rules, int itemCount,
                    int safeCount, const std::vector<int>& drawOrder,
                    const std::vector<int>& revealed, TouchField& out);

// The enabled buttons of enabled menus shown under root, in drawing order, each with its menu
// and its box in window coordinates: the buttons the monkey aims at.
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

}  // namespace monkey
