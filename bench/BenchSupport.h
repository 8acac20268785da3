#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Runner.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace bench {

// The engine runner every benchmark drives: one for the process, with no platform unless a
// benchmark gives it one (a window to draw in).
engine::Runner& runner();

// The engine as the headless host sets it up for a 1080 x 1920 device: the 540-wide design,
// the build's pictures and sounds (sizes only, no pixels kept), no observer, no log output,
// a seeded random source. Everything of an earlier benchmark is let go first. A renderer
// needs the pictures' pixels kept, and may want another screen.
void setUpEngine(uint64_t seed = 1, int screenWidth = 1080, int screenHeight = 1920,
                 bool keepPixels = false);
// Lets go of every scene, action, listener and texture, and of the runner's platform.
void tearDownEngine();

// Runs frames of exactly 1/60 s, without drawing (setting a scenario up).
void step(int frames);
// Frames run by step so far in this process.
int64_t framesStepped();
// A touch that begins and ends at one point, in window coordinates.
void tap(engine::Vec2 point);
// The device's back key.
void keyBack();
// While set, step, tap and keyBack are also written to the script as the command line's
// commands (wait, tap, key back), so the command line can replay the same run; null
// finishes the script and stops recording.
void recordInto(std::string* script);
engine::Scene* runningScene();
// The screen layer of the running scene (the first layer that names its class).
engine::Layer* screenLayer();

// One measured frame: what the runner does for a frame on any platform (actions, the
// transition and scheduled callbacks advanced by 1/60 s) and the draw list a renderer would
// be handed, built into the runner's storage kept from frame to frame. No GPU.
inline const engine::DrawList& engineFrame();

// The first node with this tag anywhere under root, searched depth first with later children
// first (the one drawn on top); null when there is none.
engine::Node* findDeep(engine::Node& root, int tag);
// Bytes of the distinct pictures the running scene (and, during a fade, the scene being
// left) draws now: sprites' textures and buttons' shown pictures. A lower bound of what a
// cache that kept only pictures in use would hold.
size_t texturesInUseBytes();
// The largest texturesInUseBytes seen at a tap since the last reset.
size_t peakTexturesInUseBytes();
void resetPeakTexturesInUse();

// The centre of a node's content in window coordinates.
engine::Vec2 worldCentre(const engine::Node& node);

}  // namespace bench

inline const engine::DrawList& bench::engineFrame() {
  engine::Runner& r = runner();
  r.stepFixed();
  r.present();
  return r.drawList();
}
