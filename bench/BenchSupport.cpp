#include "bench/BenchSupport.h"

#include <algorithm>
#include <cmath>

#include "bench/CountingAllocator.h"
#include "engine/AudioEngine.h"
#include "engine/EventDispatcher.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/View.h"

namespace bench {

using namespace engine;

void setUpEngine(uint64_t seed) {
  SceneManager& sm = SceneManager::instance();
  sm.purge();
  AudioEngine::instance().purge();
  Resources::setRoot(PARTYGAME_RES_DIR);
  seedRandom(seed);
  auto view = View::create("device", Rect(0, 0, 1080, 1920));
  view->setDesignResolutionSize(540, 960, ResolutionPolicy::FixedWidth);
  sm.setView(view);
  sm.textureCache().setKeepPixels(false);
  setObserver(nullptr);
  setLogToStderr(false);
}

void tearDownEngine() {
  SceneManager::instance().purge();
  AudioEngine::instance().purge();
  setLogToStderr(true);
}

void step(int frames) {
  for (int i = 0; i < frames; ++i) SceneManager::instance().frame(1.0f / 60);
}

void waitSeconds(double seconds) {
  step(int(std::lround(seconds * 60)));
}

void tap(Vec2 point) {
  EventDispatcher& input = SceneManager::instance().eventDispatcher();
  input.touchBegan(0, point);
  input.touchEnded(0, point);
}

Scene* runningScene() {
  return SceneManager::instance().runningScene();
}

Layer* screenLayer() {
  Scene* s = runningScene();
  return s ? s->screenLayer() : nullptr;
}

void runFrameWindows(benchmark::State& state, const std::function<int()>& prepare) {
  ActionManager& actions = SceneManager::instance().actionManager();
  DrawList list;
  int left = prepare();
  // Sample the scenario's size part-way into its first window, once it is in full swing.
  const int sampleAfter = std::min(left / 2, 30);
  // Grow the kept storage to this screen first, as the first frames on a device would.
  buildDrawList(list);
  uint64_t allocations = 0;
  int64_t frames = 0;
  double quads = 0, running = 0;
  bool sampled = false;
  for (auto _ : state) {
    if (left <= 0) {
      state.PauseTiming();
      left = prepare();
      state.ResumeTiming();
    }
    const uint64_t before = allocationCount();
    engineFrame(list);
    allocations += allocationCount() - before;
    ++frames;
    --left;
    if (!sampled && frames >= sampleAfter) {
      sampled = true;
      quads = double(list.quadCount());
      running = double(actions.totalActions());
    }
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(frames ? double(allocations) / double(frames) : 0.0);
  state.counters["quads"] = quads;
  state.counters["actions"] = running;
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
