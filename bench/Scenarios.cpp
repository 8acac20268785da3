#include "bench/Scenarios.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "bench/BenchSupport.h"
#include "bench/GamePlay.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "game/minigames/Shake.h"
#include "game/screens/GameScene.h"
#include "game/screens/HelloWorld.h"

namespace bench {

using namespace engine;

namespace {

// Layouts are drawn at random; a scenario that needs every item reachable tries seeds in
// turn, and gives up after this many.
constexpr uint64_t kMaxSeeds = 1000;

// The floor of a frame: the game choice screen's background alone, placed and scaled as that
// screen places it, the picture every busy moment below draws under the rest. A frame of a
// screen is judged against this one, taken in the same run.
int backgroundOnly(std::string&) {
  Ref<Scene> scene = Scene::create();
  const Size win = SceneManager::instance().winSize();
  auto background = Sprite::create("game/background.png");
  background->setAnchorPoint({0.5f, 0.5f});
  background->setPosition(float(int(win.width) / 2), float(int(win.height) / 2));
  background->setScale(0.87f);
  scene->addChild(background);
  show(scene);
  return 2 * kFramesPerSecond;
}

// The title while both words fall (its first two seconds; still after that).
int title(std::string&) {
  show(HelloWorld::createScene());
  return 2 * kFramesPerSecond - 1;
}

// The count setup panel during its one-second elastic zoom over the dimmed choice screen.
int panelZoom(std::string& why) {
  setCounts(0, 0, 1);
  show(GameScene::createScene());
  Node* menu = screenLayer()->getChildByTag(GameScene::kGameMenuTag);
  Node* eggs = menu ? menu->getChildByTag(0) : nullptr;
  if (!eggs) {
    why = "no egg button on the game choice screen";
    return -1;
  }
  tap(worldCentre(*eggs));
  // The zoom runs from the next frame on, for one second.
  return kFramesPerSecond;
}

// The egg game with 20 eggs opened at once, 20 birds flying off and the screen shaking (the
// shake a hazard egg runs, started beside them): the one second in which all of it moves.
int egg20BirdsShake(uint64_t& seed, std::string& why) {
  for (;; ++seed) {
    if (seed > kMaxSeeds) {
      why = "no egg layout with every egg reachable";
      return -1;
    }
    EggScene* g = newGame<EggScene>(seed, 20, 0);
    step(kBannerFrames);
    for (int i = 19; i >= 0; --i) reveal(*g, i);
    if (g->openedEggs.size() == 20) {
      g->runAction(Shake::actionWithDuration(1, 2));
      return kFramesPerSecond;
    }
    // Some eggs were covered whole by later ones: another layout.
  }
}

// The balloon game mid-throw: the dart in flight to a balloon while the screen still shakes
// from the hazard before (every balloon a hazard, and the first throw of a game left out).
// The window is the flight, from the frame after the touch until the burst.
struct BalloonThrows {
  uint64_t seed = 0;
  BalloonScene* game = nullptr;
  int next = -1;
  int failures = 0;

  int operator()(std::string& why) {
    for (;;) {
      if (!game || next < 0) {
        // Layouts repeat after a while: a long run goes round the same seeds again.
        seed = seed % kMaxSeeds + 1;
        game = newGame<BalloonScene>(seed, 0, 20);
        step(kBannerFrames);
        next = 19;
        // The first throw is not measured: no earlier hazard shakes the screen during it.
        reveal(*game, next--);
      }
      // Let the throw before end: the new dart stands and touches act again.
      for (int i = 0; game->playState != 1 && i < kFramesPerSecond; ++i) step(1);
      if (game->playState == 1 && reveal(*game, next--)) {
        failures = 0;
        return kFramesPerSecond / 2 - 1;
      }
      game = nullptr;
      if (++failures > int(kMaxSeeds)) {
        why = "no balloon layout lets a balloon be hit";
        return -1;
      }
    }
  }
};

// The radish game with all 20 radishes pulled at once, the last a hazard: 20 rising
// radishes, both skies scrolling, the shake, the front sky hidden, game over falling in.
int radish20Pulled(uint64_t& seed, std::string& why) {
  for (;; ++seed) {
    if (seed > kMaxSeeds) {
      why = "no radish layout with every radish reachable";
      return -1;
    }
    RadishScene* g = newGame<RadishScene>(seed, 19, 1);
    step(kBannerFrames);
    std::vector<int> order(20);
    for (int i = 0; i < 20; ++i) order[size_t(i)] = i;
    // Safe radishes first, highest index first, so that the hazard comes last.
    std::sort(order.begin(), order.end(), [g](int a, int b) {
      const bool ha = g->drawOrder[size_t(a)] > g->safeCount;
      const bool hb = g->drawOrder[size_t(b)] > g->safeCount;
      return ha != hb ? hb : a > b;
    });
    for (int i : order) reveal(*g, i);
    if (g->pulledRadishes.size() == 20) return kFramesPerSecond;
  }
}

// The dog game just after a hazard bone: the bone spins and flies off, the dog's head and
// nose changed, the screen shaking, beside ten bones being fetched by cats.
int dogHazard(uint64_t& seed, std::string& why) {
  for (;; ++seed) {
    if (seed > kMaxSeeds) {
      why = "no dog layout with ten safe bones and a hazard reachable";
      return -1;
    }
    DogScene* g = newGame<DogScene>(seed, 10, 10);
    step(kBannerFrames);
    int safe = 0;
    bool hazard = false;
    for (int i = 19; i >= 0 && (safe < 10 || !hazard); --i) {
      const bool isHazard = g->drawOrder[size_t(i)] > g->safeCount;
      if (isHazard && !hazard && reveal(*g, i))
        hazard = true;
      else if (!isHazard && safe < 10 && reveal(*g, i))
        ++safe;
    }
    if (hazard) return kFramesPerSecond;
  }
}

// The dog game while nobody touches: the head tilts and the nose swells every 2.4 s, started
// afresh by the screen's scheduled callback. Windows of ten whole cycles.
int dogIdle(std::string&) {
  newGame<DogScene>(1, 10, 10);
  step(kBannerFrames);
  return 10 * 144;
}

// Each call of prepare goes on from the seed where the last one found a layout.
std::function<int(std::string&)> seeded(int (*f)(uint64_t&, std::string&)) {
  auto seed = std::make_shared<uint64_t>(1);
  return [f, seed](std::string& why) { return f(*seed, why); };
}

}  // namespace

std::vector<FrameScenario> frameScenarios() {
  return {
      {"BackgroundOnly", backgroundOnly},
      {"Title", title},
      {"PanelZoom", panelZoom},
      {"Egg20BirdsShake", seeded(egg20BirdsShake)},
      {"BalloonMidThrow", BalloonThrows()},
      {"Radish20Pulled", seeded(radish20Pulled)},
      {"DogHazard", seeded(dogHazard)},
      {"DogIdle", dogIdle},
  };
}

}  // namespace bench
