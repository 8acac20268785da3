/*
 * Drives the one process-wide engine runner for the benchmarks: set-up and teardown, fixed steps,
 * synthetic input and lookups in the running scene. Stepping and input share file-level state, so
 * a run can be recorded as a script while it plays. Frames stepped while recording pile up as a
 * count, which becomes a single wait line just before the next input or when the recording
 * changes. Each tap also samples the texture bytes in use.
 */
#include "bench/BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/AudioEngine.h"
#include "engine/Layer.h"
#include "engine/Texture.h"

namespace bench {

using namespace engine;

Runner& runner() {
  // The engine's services are made first, so that at exit the runner goes before them.
  SceneManager::instance();
  AudioEngine::instance();
  static Runner r;
  return r;
}

void setUpEngine(uint64_t seed, int screenWidth, int screenHeight, bool keepPixels) {
  Runner::Setup s;
  s.screenWidth = screenWidth;
  s.screenHeight = screenHeight;
  s.resourceRoot = PARTYGAME_RES_DIR;
  s.seed = seed;
  s.keepPixels = keepPixels;
  s.draws = true;
  s.design = {540, 960};
  // A window's frames are measured without the sound device.
  s.platformDevices = false;
  s.logToStderr = false;
  runner().setUp(s);
}

void tearDownEngine() {
  runner().shutdown();
}

namespace {

// Borrowed, not owned: the string must stay alive until recordInto is called again, since that
// call still writes to it.
std::string* gScript = nullptr;
size_t gPeakInUse = 0;
int64_t gFramesStepped = 0;
int64_t gUnrecordedFrames = 0;

void flushWait() {
  if (!gScript || gUnrecordedFrames == 0) return;
  // The command line runs round(S x 60) frames for `wait S`: six decimals land on the frame.
  char line[64];
  // 61 frames give 1.016667, and times 60 that is 61.00002, which rounds back to 61.
  std::snprintf(line, sizeof line, "wait %.6f\n", double(gUnrecordedFrames) / 60);
  *gScript += line;
  gUnrecordedFrames = 0;
}

}  // namespace

void recordInto(std::string* script) {
  // Frames still pending belong to the old script, so they are written before the pointer changes.
  flushWait();
  gScript = script;
  gUnrecordedFrames = 0;
}

void step(int frames) {
  Runner& r = runner();
  for (int i = 0; i < frames; ++i) r.stepFixed();
  gFramesStepped += frames;
  if (gScript) gUnrecordedFrames += frames;
}

int64_t framesStepped() {
  return gFramesStepped;
}

void tap(Vec2 point) {
  if (gScript) {
    flushWait();
    char line[64];
    // Nine significant digits are enough to read back the same float.
    std::snprintf(line, sizeof line, "tap %.9g %.9g\n", double(point.x), double(point.y));
    *gScript += line;
  }
  InputEvent e;
  e.location = point;
  e.type = InputEvent::Type::TouchDown;
  runner().apply(e);
  e.type = InputEvent::Type::TouchUp;
  runner().apply(e);
  gPeakInUse = std::max(gPeakInUse, texturesInUseBytes());
}

namespace {

void collectTextures(const Node& node, std::vector<const Texture*>& out) {
  Rect unused;
  if (const Texture* t = node.drawnTexture(unused)) out.push_back(t);
  for (const auto& child : node.children()) collectTextures(*child, out);
}

}  // namespace

size_t texturesInUseBytes() {
  SceneManager& sm = SceneManager::instance();
  std::vector<const Texture*> used;
  if (const Scene* s = sm.runningScene()) collectTextures(*s, used);
  if (const Scene* s = sm.outgoingScene()) collectTextures(*s, used);
  // Sorting puts equal pointers side by side for unique, so a picture drawn by 100 sprites counts
  // once.
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  size_t bytes = 0;
  for (const Texture* t : used) bytes += t->byteSize();
  return bytes;
}

size_t peakTexturesInUseBytes() {
  return gPeakInUse;
}

void resetPeakTexturesInUse() {
  gPeakInUse = 0;
}

void keyBack() {
  if (gScript) {
    flushWait();
    *gScript += "key back\n";
  }
  InputEvent e;
  e.type = InputEvent::Type::Back;
  runner().apply(e);
}

Scene* runningScene() {
  return SceneManager::instance().runningScene();
}

Layer* screenLayer() {
  Scene* s = runningScene();
  return s ? s->screenLayer() : nullptr;
}

Node* findDeep(Node& root, int tag) {
  const auto& kids = root.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    // A child's own tag is tested before its descendants; the root's tag is never tested.
    if ((*it)->tag() == tag) return it->get();
    if (Node* n = findDeep(**it, tag)) return n;
  }
  return nullptr;
}

Vec2 worldCentre(const Node& node) {
  const Size s = node.contentSize();
  return node.nodeToWorldTransform().apply({s.width / 2, s.height / 2});
}

}  // namespace bench
