#pragma once

#include <optional>
#include <vector>

#include "engine/Geometry.h"

namespace engine {
class Layer;
class Node;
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
  // A revealed item still takes the touches on it (and does nothing with them), so it hides
  // the items beneath.
  bool revealedTakesTouch = false;
  // A revealed item leaves the window when its actions end, so it hides nothing for long.
  bool revealedLeaves = false;
};

enum class When {
  Now,         // with everything where it is this moment
  Eventually,  // once the revealed items that leave have left
};

// A point where a touch reveals item i (with `revealed` in place of the items' own flags),
// or nothing when every point of its area is outside the window, under a button or under an
// item that takes the touch first.
std::optional<engine::Vec2> pointReaching(const TouchField& field, size_t i,
                                          const std::vector<char>& revealed, When when);

// Reveals, in `revealed`, every item that some sequence of touches from here can reach.
// Revealing an item never puts anything new in the way of another, so doing it greedily
// finds them all.
void revealAllReachable(const TouchField& field, std::vector<char>& revealed);

// Reads a game screen's items by its rules. drawOrder and revealed are the screen's fields;
// itemCount is how many items the screen plays with.
void readTouchField(const engine::Layer& screen, const GameInfo& rules, int itemCount,
                    int safeCount, const std::vector<int>& drawOrder,
                    const std::vector<int>& revealed, TouchField& out);

// The boxes, in window coordinates, of the enabled buttons of enabled menus shown under root.
void enabledButtonBoxes(const engine::Node& root, std::vector<engine::Rect>& out);

}  // namespace monkey
