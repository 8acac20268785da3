#include <gtest/gtest.h>

#include "engine/Actions.h"
#include "engine/DrawList.h"
#include "engine/ImageButton.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "tests/engine/Helpers.h"
#include "tools/alloccount/CountingAllocator.h"

using namespace engine;

namespace {

class Allocations : public enginetest::RunningScene {
 protected:
  template <class F>
  long count(F&& work) {
    const uint64_t before = alloccount::allocationCount();
    work();
    return long(alloccount::allocationCount() - before);
  }
  // A busy screen: many sprites over a few pictures, a menu of buttons, and the kinds of
  // action the games keep running (scrolls, flapping, an eased bounce, a beat).
  void buildBusyScreen() {
    TextureCache& cache = SceneManager::instance().textureCache();
    const char* files[] = {"common/back.png", "common/again.png", "common/home.png"};
    for (int i = 0; i < 60; ++i) {
      auto s = Sprite::createWithTexture(cache.addImage(files[i % 3]));
      s->setPosition(float(i * 9), float(i * 15));
      layer->addChild(s);
      if (i % 10 == 0)
        s->runAction(RepeatForever::create(
            Sequence::create({MoveBy::create(2, {-100, 0}), Place::create({float(i), 0})})));
      if (i % 10 == 1)
        s->runAction(RepeatForever::create(
            FrameAnimation::create(Animation::create({files[0], files[1]}, 0.3f))));
      if (i % 10 == 2)
        s->runAction(RepeatForever::create(Sequence::create(
            {BounceOut::create(MoveTo::create(1, {100, 100})), Delay::create(0.25f),
             EaseIn::create(MoveTo::create(0.5f, {0, 0}), 2), Call::create([] {})})));
    }
    auto m = Menu::create({ImageButton::create(files[0], files[1], [](Node*) {}),
                           ImageButton::create(files[1], files[2], [](Node*) {})});
    layer->addChild(m);
    // A callback that carries more than fits inline in a std::function.
    struct Big {
      double a, b, c, d;
    } big{1, 2, 3, 4};
    layer->schedule(
        "beat", [big, this](float) { beats += int(big.a); }, 0.1f);
  }
  int beats = 0;
};

TEST_F(Allocations, RebuildingTheDrawListForTheSameSceneAllocatesNothing) {
  buildBusyScreen();
  DrawList list;
  buildDrawList(list);
  ASSERT_GT(list.quadCount(), 60u);
  EXPECT_EQ(count([&] { buildDrawList(list); }), 0);

  // Also under the veil of a fade, once it has been drawn that way.
  auto next = Scene::create();
  next->addChild(Layer::create());
  SceneManager::instance().replaceScene(next, 1);
  step(5);
  buildDrawList(list);
  EXPECT_EQ(count([&] { buildDrawList(list); }), 0);
}

TEST_F(Allocations, SteadyFramesAllocateNothing) {
  buildBusyScreen();
  DrawList list;
  step(200);  // every action has wrapped at least once
  buildDrawList(list);
  const long n = count([&] {
    for (int i = 0; i < 600; ++i) {
      step();
      buildDrawList(list);
    }
  });
  EXPECT_EQ(n, 0);
  EXPECT_GT(beats, 50);
}

}  // namespace
