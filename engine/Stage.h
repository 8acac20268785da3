#pragma once

#include "engine/Geometry.h"

namespace engine {

// How a screen of whole pixels becomes what a game is drawn on, and at which density its
// pictures are read: one rule for the host's launch, the platforms, the renderer and the
// page's first guess (the page runs this very file, compiled alone, before the game's module
// is in). It reads no state: every answer comes from its arguments.

// The portrait screen the game gets inside a viewport of whole pixels, as on a phone locked
// to portrait: the whole viewport where it is portrait enough (its width at most 3/4 of its
// height, a 3:4 tablet included), else the largest centred 9:16 rectangle. A platform that
// draws launches the game with the stage's size as the device's screen, so the design keeps
// a portrait shape in a landscape window; the letterbox then puts the design on the stage.
struct Stage {
  int x = 0, y = 0;  // top-left corner in viewport pixels
  int width = 0, height = 0;

  static Stage of(int viewportWidth, int viewportHeight);
};

// The fixed-width rule on its own: s = screen width / design width; the design height is
// ceil(screen height / s), computed in single precision.
Size fixedWidthDesignSize(Size screen, float designWidth);

// Which density to load for a screen: 1 up to a content scale (screen pixels per design pixel)
// of 1.25, 2 up to 2.5, 3 above; when that one is not among those present (a bit per density,
// bit d-1 for density d), the nearest present one, the higher of two as near. With none
// present, the one the scale asks for.
int densityForScale(float contentScale, unsigned presentMask);

// The density a game of this design width takes on the portrait stage of a viewport, among
// the densities offered (bit d-1 for density d): the stage is the screen the game is launched
// on, its design comes from the fixed-width rule, and the content scale is the stage's pixels
// per design pixel. This is what a platform that draws can know before the game starts.
int densityForViewport(int viewportWidth, int viewportHeight, float designWidth, unsigned offered);

}  // namespace engine
