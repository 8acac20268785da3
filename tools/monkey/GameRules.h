#pragma once

namespace monkey {

// Where a touch hits an item: the fixed 100 x 200 rectangle around its place, whatever its
// picture, or the box around the picture as drawn (scaled and rotated).
enum class HitArea { FixedRect, BoundingBox };

// What the monkey knows about the game beyond what a screen's fields say: where each game
// keeps its items and its game-over curtain, which list records the items revealed, and
// which buttons are worth pressing more often so that games get played to their end.
struct GameRules {
  const char* className;
  int firstItemTag;           // item i is the screen's child with tag firstItemTag + i
  int curtainTag;             // the game-over curtain, present from gameOver on
  const char* revealedField;  // indexes of the items revealed so far
  int dartTag;                // the balloon game's dart, or -1
  HitArea hitArea;
  bool revealedTakesTouch;  // a revealed item still takes the touches on it
  bool revealedLeaves;      // a revealed item leaves the window when its actions end
};

// The rules of a game screen by its class name; null for the front screens.
const GameRules* gameRules(const char* className);

// Relative weight of pressing the button with this tag on a screen of this class (1 for any
// button the table does not name). The count panel's plus buttons weigh more than its exits,
// so that games with more than one or two items get played; a game's back button weighs
// little while play goes on, so that games reach their end.
double buttonWeight(const char* screenClass, const char* menuOwnerClass, int tag);

// The largest count the panel allows, and the sum of both counts.
inline constexpr int kMaxItems = 20;

}  // namespace monkey
