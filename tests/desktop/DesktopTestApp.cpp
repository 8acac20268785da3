// A small app for the window's own test: pictures made in memory with known colours, laid
// out so that each thing the renderer must get right (texture orientation, anchors, nested
// transforms, rotation, opacity, straight-alpha pictures, hidden nodes, the fade) shows at a
// known place in a screenshot. Touches and back keys are written to the log, so the test can
// see what reached the game through the window.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Application.h"
#include "engine/JavaBridge.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/View.h"
#include "tests/desktop/TestPictures.h"
#include "tests/support/TestApplication.h"
#include "tools/alloccount/CountingAllocator.h"

using namespace engine;
using namespace desktop_test;

namespace {

constexpr const char* kTag = "desktop-test";

// Allocations in each second of the first scene, from its second second on (the first one
// loads and uploads everything).
constexpr int kSeconds = 8;
long gPerSecond[kSeconds] = {};
int gSecondsCounted = 0;
long gLastCount = 0;

void countSecond() {
  const long now = long(alloccount::allocationCount());
  if (gSecondsCounted > 0 && gSecondsCounted <= kSeconds)
    gPerSecond[gSecondsCounted - 1] = now - gLastCount;
  ++gSecondsCounted;
  gLastCount = now;
}

void reportAllocations() {
  char text[256] = "allocations per second of a steady scene:";
  const int seconds = std::min(gSecondsCounted - 1, kSeconds);
  for (int i = 0; i < seconds; ++i) {
    const size_t used = std::char_traits<char>::length(text);
    std::snprintf(text + used, sizeof text - used, " %ld", gPerSecond[i]);
  }
  logWrite(kLogDebug, kTag, "%s (%ld in all)", text, long(alloccount::allocationCount()));
}

Ref<Texture> picture(const char* name, int w, int h, const std::vector<Rgba>& px) {
  std::vector<uint8_t> bytes;
  bytes.reserve(px.size() * 4);
  for (const Rgba& p : px) bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
  return make<Texture>(name, w, h, std::move(bytes), false);
}

Ref<Texture> plain(const char* name, int w, int h, Rgba c) {
  return picture(name, w, h, std::vector<Rgba>(size_t(w) * h, c));
}

// 64 x 64, a colour for each quarter, rows from the top as pictures are stored.
Ref<Texture> quarters() {
  std::vector<Rgba> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      px[size_t(y) * 64 + x] =
          y < 32 ? (x < 32 ? kTopLeft : kTopRight) : (x < 32 ? kBottomLeft : kBottomRight);
  return picture("desktop/quarters", 64, 64, px);
}

Ref<Sprite> sprite(const Ref<Texture>& t, Vec2 at, float scale = 1) {
  Ref<Sprite> s = Sprite::createWithTexture(t);
  s->setPosition(at.x, at.y);
  s->setScale(scale);
  return s;
}

int gBacks = 0;

class TestLayer : public Layer {
 public:
  const char* className() const override { return "DesktopTestLayer"; }
  bool init() override {
    if (!Layer::init()) return false;
    setKeyEventsEnabled(true);
    return true;
  }
  void onKeyReleased(KeyCode key, Event*) override {
    if (key != KeyCode::Back) return;
    if (gBacks == 0) reportAllocations();
    logWrite(kLogDebug, kTag, "back %d", ++gBacks);
    // The first back only shows that it arrived; the second ends the app.
    if (gBacks >= 2) SceneManager::instance().end();
  }
};

Ref<Node> background(Rgba c) {
  Ref<Sprite> s = sprite(plain("desktop/background", 2, 2, c), {0, 0});
  s->setAnchorPoint({0, 0});
  s->setScaleX(kDesignWidth / 2);
  s->setScaleY(kTallestDesign / 2);
  return s;
}

Ref<Scene> picturesScene() {
  Ref<Scene> scene = Scene::create();
  Ref<TestLayer> layer = createAndInit<TestLayer>();
  layer->addChild(background(kBackground));

  const Ref<Texture> q = quarters();
  layer->addChild(sprite(q, kQuartersAt, 2));

  Ref<Node> turned = Node::create();
  turned->setPosition(kTurnedAt.x, kTurnedAt.y);
  turned->setRotation(90);
  turned->addChild(sprite(q, {0, 0}, 2));
  layer->addChild(turned);

  Ref<Sprite> corner = sprite(plain("desktop/orange", 40, 40, kOrange), kCornerAt);
  corner->setAnchorPoint({0, 0});
  layer->addChild(corner);

  Ref<Sprite> faded = sprite(plain("desktop/red", 60, 60, kRed), kFadedAt);
  faded->setOpacity(128);
  layer->addChild(faded);

  layer->addChild(sprite(plain("desktop/glass", 60, 60, kGlass), kGlassAt));

  // A red texel beside a fully transparent green one: filtering between them must never
  // bring out the green that the transparent texel only nominally has.
  Ref<Sprite> edge = sprite(picture("desktop/edge", 2, 1, {kRed, kHiddenGreen}), kEdgeAt);
  edge->setAnchorPoint({0, 0});
  edge->setScale(kEdgeScale);
  layer->addChild(edge);

  Ref<Sprite> hidden = sprite(plain("desktop/green", 60, 60, kGreen), kHiddenAt);
  hidden->setVisible(false);
  layer->addChild(hidden);

  // Something that moves every frame, where no check looks, and the second counter.
  Ref<Sprite> mover = sprite(plain("desktop/mover", 20, 20, kOrange), {480, 400});
  mover->runAction(RepeatForever::create(Sequence::create(
      {MoveBy::create(0.5f, {30, 0}), MoveBy::create(0.5f, {-30, 0}), Call::create(countSecond)})));
  layer->addChild(mover);

  scene->addChild(layer);
  return scene;
}

Ref<Scene> plainScene() {
  Ref<Scene> scene = Scene::create();
  Ref<TestLayer> layer = createAndInit<TestLayer>();
  layer->addChild(background(kSecondBackground));
  scene->addChild(layer);
  return scene;
}

void hideAd() {
  JavaMethodInfo info;
  if (JavaBridge::getStaticMethodInfo(info, "org/partygame/app/AppActivity", "hideAd", "()V")) {
    JavaBridge::callStaticVoidMethod(info);
    JavaBridge::deleteLocalRef(info.env, info.classID);
  }
}

bool near(Vec2 p, Vec2 q) {
  return p.x > q.x - 30 && p.x < q.x + 30 && p.y > q.y - 30 && p.y < q.y + 30;
}

class TestApp : public testing_support::TestApplication {
 public:
  TestApp() : TestApplication(kTag) {}
  void initContextAttributes() override {
    View::setContextAttributes(ContextAttributes{8, 8, 8, 8, 24, 8});
  }
  bool onLaunchFinished() override {
    layDesign();
    SceneManager& sm = SceneManager::instance();
    Ref<TouchListener> touches = TouchListener::create();
    touches->onTouchBegan = [](Touch* t, Event*) {
      const Vec2 p = t->getLocation();
      logWrite(kLogDebug, kTag, "touch began at %.1f %.1f", double(p.x), double(p.y));
      if (near(p, kFadeButton)) SceneManager::instance().replaceScene(plainScene(), 1.0f);
      if (near(p, kHideAdButton)) hideAd();
      return true;
    };
    touches->onTouchMoved = [](Touch* t, Event*) {
      const Vec2 p = t->getLocation();
      logWrite(kLogDebug, kTag, "touch moved to %.1f %.1f", double(p.x), double(p.y));
    };
    touches->onTouchEnded = [](Touch* t, Event*) {
      const Vec2 p = t->getLocation();
      logWrite(kLogDebug, kTag, "touch ended at %.1f %.1f", double(p.x), double(p.y));
    };
    sm.eventDispatcher().addTouchListener(touches, 1);
    sm.runWithScene(picturesScene());
    return true;
  }
};

}  // namespace

engine::Size engineAppDesignSize() {
  return testing_support::TestApplication::kDesign;
}

extern "C" void engineAppMain(engine::JavaEnv*) {
  // Static storage keeps the one application object until the process ends.
  static TestApp app;
}
