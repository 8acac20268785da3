// The stage-and-density rule alone, as a module of its own (stage_rule.wasm: a few hundred
// bytes that import nothing): the page's loader runs it to choose the density of the title's
// pictures while the game's module is still on its way, so that its guess is the engine's own
// answer (web_density_for), not a copy of the rule.
#include <emscripten/emscripten.h>

#include "engine/Stage.h"

extern "C" EMSCRIPTEN_KEEPALIVE int stage_density(int width, int height, float designWidth,
                                                  unsigned offered) {
  return engine::densityForViewport(width, height, designWidth, offered);
}
