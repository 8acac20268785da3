// Engine cost of a frame on synthetic scenes: many sprites with running actions, scenes
// made of long sequences, and the draw list on its own. These bound what any screen of the
// game can cost, whatever the screens themselves do.
#include <benchmark/benchmark.h>

#include <climits>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/FrameWindows.h"
#include "engine/Actions.h"
#include "engine/Layer.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace {

using namespace engine;

const char* const kPictures[] = {"egg/egg_1.png", "egg/egg_3.png", "egg/bird_1.png",
                                 "balloon/balloon_1.png", "common/back.png"};

// A scene of one layer holding `count` sprites on a grid of the 540 x 960 window, their
// pictures cycling through a few textures so the draw list has several batches.
Ref<Layer> spriteField(int count) {
  auto scene = Scene::create();
  auto layer = Layer::create();
  scene->addChild(layer);
  for (int i = 0; i < count; ++i) {
    auto s = Sprite::create(kPictures[i % 5]);
    s->setPosition(float(30 + (i * 37) % 480), float(40 + (i * 53) % 880));
    s->setScale(0.5f);
    layer->addChild(s);
  }
  SceneManager::instance().runWithScene(scene);
  return layer;
}

// Every sprite moves back and forth, turns, and pulses its opacity, forever: a screen where
// everything animates at once.
void BM_SpritesWithActions(benchmark::State& state) {
  const int count = int(state.range(0));
  bench::runFrameWindows(state, [&](std::string&) {
    bench::setUpEngine();
    Ref<Layer> layer = spriteField(count);
    int i = 0;
    for (const auto& s : layer->children()) {
      auto there = MoveBy::create(0.5f + 0.01f * float(i % 50), {40, 25});
      auto back = MoveBy::create(there->duration(), {-40, -25});
      s->runAction(RepeatForever::create(Sequence::create({there, back})));
      s->runAction(RepeatForever::create(RotateBy::create(2.0f, 360)));
      s->runAction(RepeatForever::create(
          Sequence::create({FadeTo::create(0.4f, 80), FadeTo::create(0.4f, 255)})));
      ++i;
    }
    bench::step(1);  // the actions first advance in the frame after they were run
    return INT_MAX;
  });
}
BENCHMARK(BM_SpritesWithActions)->Arg(50)->Arg(200)->Arg(1000);

// Long sequences with every kind of step the screens use: eased moves, scales, fades,
// delays, instant hides and shows, calls with and without the node, a frame animation.
void BM_SequenceHeavy(benchmark::State& state) {
  const int count = int(state.range(0));
  int calls = 0;
  bench::runFrameWindows(state, [&](std::string&) {
    bench::setUpEngine();
    Ref<Layer> layer = spriteField(count);
    auto flap = Animation::create({"egg/bird_1.png", "egg/bird_2.png"}, 0.05f);
    for (const auto& s : layer->children()) {
      const Vec2 p = s->position();
      auto seq = Sequence::create({
          EaseOut::create(MoveTo::create(0.2f, {p.x + 30, p.y}), 2),
          EaseIn::create(MoveTo::create(0.2f, p), 2),
          Call::create([&calls] { ++calls; }),
          BounceOut::create(ScaleTo::create(0.3f, 0.7f)),
          ElasticOut::create(ScaleBy::create(0.3f, 0.7f / 0.5f)),
          ScaleTo::create(0.1f, 0.5f),
          Hide::create(),
          Delay::create(0.05f),
          Show::create(),
          RotateTo::create(0.2f, 45),
          RotateTo::create(0.2f, 0),
          FadeOut::create(0.1f),
          FadeIn::create(0.1f),
          FrameAnimation::create(flap),
          CallWithNode::create([&calls](Node*) { ++calls; }),
          Place::create(p),
      });
      s->runAction(RepeatForever::create(seq));
    }
    bench::step(1);
    return INT_MAX;
  });
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_SequenceHeavy)->Arg(50)->Arg(200);

// The draw list alone, for a still scene: the flattening a renderer gets every frame.
void BM_BuildDrawList(benchmark::State& state) {
  bench::setUpEngine();
  Ref<Layer> layer = spriteField(int(state.range(0)));
  DrawList list;
  buildDrawList(list);
  for (auto _ : state) {
    buildDrawList(list);
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["quads"] = double(list.quadCount());
  state.counters["batches"] = double(list.batches().size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.quadCount()));
}
BENCHMARK(BM_BuildDrawList)->Arg(50)->Arg(200)->Arg(1000);

// A fade between two scenes of sprites: the transition's own bookkeeping and the veil quad
// on top of the frame.
void BM_FadeTransition(benchmark::State& state) {
  bench::runFrameWindows(state, [](std::string&) {
    bench::setUpEngine();
    spriteField(100);
    bench::step(1);
    auto next = Scene::create();
    auto layer = Layer::create();
    next->addChild(layer);
    for (int i = 0; i < 100; ++i) {
      auto s = Sprite::create(kPictures[i % 5]);
      s->setPosition(float(i * 5), float(i * 9));
      layer->addChild(s);
    }
    SceneManager::instance().replaceScene(next, 1.0f);
    bench::step(1);  // the replacement takes effect at the start of a frame
    return 58;       // the rest of the one-second fade
  });
}
BENCHMARK(BM_FadeTransition);

}  // namespace
