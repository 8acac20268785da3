#include "bench/BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/AudioEngine.h"
#include "engine/EventDispatcher.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Texture.h"
#include "engine/View.h"

namespace bench {

using namespace engine;

void setUpEngine(uint64_t seed, int screenWidth, int screenHeight, bool keepPixels) {
  SceneManager& sm = SceneManager::instance();
  sm.purge();
  AudioEngine::instance().purge();
  Resources::setRoot(PARTYGAME_RES_DIR);
  seedRandom(seed);
  auto view = View::create("device", Rect(0, 0, float(screenWidth), float(screenHeight)));
  view->setDesignResolutionSize(540, 960, ResolutionPolicy::FixedWidth);
  sm.setView(view);
  sm.textureCache().setKeepPixels(keepPixels);
  setObserver(nullptr);
  setLogToStderr(false);
}

void tearDownEngine() {
  SceneManager::instance().purge();
  AudioEngine::instance().purge();
  setLogToStderr(true);
}

namespace {

std::string* gScript = nullptr;
size_t gPeakInUse = 0;
int64_t gFramesStepped = 0;
int64_t gUnrecordedFrames = 0;

void flushWait() {
  if (!gScript || gUnrecordedFrames == 0) return;
  // The command line runs round(S x 60) frames for `wait S`: six decimals land on the frame.
  char line[64];
  std::snprintf(line, sizeof line, "wait %.6f\n", double(gUnrecordedFrames) / 60);
  *gScript += line;
  gUnrecordedFrames = 0;
}

}  // namespace

void recordInto(std::string* script) {
  flushWait();
  gScript = script;
  gUnrecordedFrames = 0;
}

void step(int frames) {
  for (int i = 0; i < frames; ++i) SceneManager::instance().frame(1.0f / 60);
  gFramesStepped += frames;
  if (gScript) gUnrecordedFrames += frames;
}

int64_t framesStepped() {
  return gFramesStepped;
}

void waitSeconds(double seconds) {
  step(int(std::lround(seconds * 60)));
}

void tap(Vec2 point) {
  if (gScript) {
    flushWait();
    char line[64];
    std::snprintf(line, sizeof line, "tap %.9g %.9g\n", double(point.x), double(point.y));
    *gScript += line;
  }
  EventDispatcher& input = SceneManager::instance().eventDispatcher();
  input.touchBegan(0, point);
  input.touchEnded(0, point);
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
  SceneManager::instance().eventDispatcher().keyReleased(KeyCode::Back);
}

Scene* runningScene() {
  return SceneManager::instance().runningScene();
}

Layer* screenLayer() {
  Scene* s = runningScene();
  return s ? s->screenLayer() : nullptr;
}

bool tapPointFor(int index, int count, const std::function<Rect(int)>& areaOf, Vec2& point) {
  const Size win = SceneManager::instance().winSize();
  const Rect area = areaOf(index);
  std::vector<Rect> above;
  for (int j = index + 1; j < count; ++j) above.push_back(areaOf(j));
  // A 5-pixel grid over the area, centre rows first, finds a free spot on any layout the
  // games make (their areas are 100 x 200 or a bone's box).
  constexpr float kStep = 5;
  for (float dy = 0; dy <= area.size.height / 2; dy += kStep) {
    for (float sign : {1.0f, -1.0f}) {
      const float y = area.minY() + area.size.height / 2 + sign * dy;
      for (float x = area.minX(); x <= area.maxX(); x += kStep) {
        const Vec2 p{x, y};
        if (p.x < 0 || p.y < 0 || p.x >= win.width || p.y >= win.height) continue;
        if (!area.containsPoint(p)) continue;
        bool covered = false;
        for (const Rect& r : above)
          if (r.containsPoint(p)) {
            covered = true;
            break;
          }
        if (!covered) {
          point = p;
          return true;
        }
      }
    }
  }
  return false;
}

Rect itemArea(const Node& item) {
  const Vec2 p = item.position();
  return {p.x - 50, p.y - 100, 100, 200};
}

Node* findDeep(Node& root, int tag) {
  const auto& kids = root.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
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
