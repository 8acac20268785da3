// A small game for the command line's own tests: one screen with a layer that names its
// class and fields, a menu of two-state buttons, a fixed-priority touch listener, a back key
// that ends the app, a moving sprite and a sprite whose picture is missing.

#include <memory>

#include "engine/Actions.h"
#include "engine/Application.h"
#include "engine/AudioEngine.h"
#include "engine/Device.h"
#include "engine/ImageButton.h"
#include "engine/JavaBridge.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "tests/support/TestApplication.h"

using namespace engine;

namespace {

constexpr const char* kTag = "test";

// Shown in dumps once the first button press has made it exist.
struct SharedRecord {
  bool exists = false;
  int clicks = 0;
};
SharedRecord gShared;

bool writeShared(FieldWriter& w) {
  if (!gShared.exists) return false;
  w.field("clicks", gShared.clicks);
  const Size win = SceneManager::instance().winSize();
  const double size[2] = {win.width, win.height};
  w.field("winSize", size, 2);
  return true;
}

int gGenerations = 0;

class TestLayer : public Layer {
 public:
  static Ref<Scene> scene() {
    Ref<Scene> s = Scene::create();
    if (Ref<TestLayer> l = createAndInit<TestLayer>()) s->addChild(l);
    return s;
  }

  const char* className() const override { return "TestLayer"; }

  void writeFields(FieldWriter& w) const override {
    w.field("generation", generation_);
    w.field("touches", touches_);
    w.field("clicks", clicks_);
    w.field("lit", lit_);
    w.field("last", last_, 2);
    w.field("dice", dice_);
    w.field("winHeight", SceneManager::instance().winSize().height);
    w.field("order", order_);
  }

  bool init() override {
    if (!Layer::init()) return false;
    generation_ = ++gGenerations;
    dice_ = randomInt();
    // Text that needs escaping in JSON: quotes, a backslash, a tab, a control character,
    // non-ASCII and a byte that is not UTF-8.
    logWrite(kLogDebug, kTag, "escapes: \"q\" \\ \t \x01 caf\xc3\xa9 \xff end");

    auto mover = Sprite::create("test/dot.png");
    mover->setPosition(100, 500);
    mover->setTag(1);
    mover->runAction(MoveTo::create(4, {500, 500}));
    addChild(mover);

    auto missing = Sprite::create("test/missing.png");
    missing->setPosition(400, 200);
    missing->setTag(2);
    addChild(missing);

    auto ok =
        ImageButton::create("test/button.png", "test/button_down.png", [this](Node*) { onOk(); });
    ok->setPosition(270, 800);
    ok->setTag(10);
    auto fade = ImageButton::create("test/button.png", "test/button_down.png", [](Node*) {
      SceneManager::instance().replaceScene(TestLayer::scene(), 1.0f);
    });
    fade->setPosition(270, 680);
    fade->setTag(11);
    auto menu = Menu::create({ok, fade});
    menu->setPosition(0, 0);
    menu->setTag(5);
    addChild(menu);

    auto listener = TouchListener::create();
    listener->onTouchBegan = [this](Touch* t, Event*) { return onTouch(t->getLocation()); };
    SceneManager::instance().eventDispatcher().addTouchListener(listener, 1);

    setKeyEventsEnabled(true);
    return true;
  }

  void onKeyReleased(KeyCode key, Event*) override {
    if (key == KeyCode::Back) SceneManager::instance().end();
  }

 private:
  void onOk() {
    ++clicks_;
    lit_ = !lit_;
    gShared.exists = true;
    ++gShared.clicks;
    AudioEngine::instance().playEffect("test/click.wav", false, 1.0f, 0.0f, 1.0f);
    Device::vibrate(0.5f);
    JavaMethodInfo info;
    if (JavaBridge::getStaticMethodInfo(info, "org/partygame/app/AppActivity", "showAd", "()V")) {
      JavaBridge::callStaticVoidMethod(info);
      JavaBridge::deleteLocalRef(info.env, info.classID);
    }
  }

  bool onTouch(Vec2 p) {
    ++touches_;
    last_[0] = p.x;
    last_[1] = p.y;
    logWrite(kLogDebug, kTag, "touch at %g %g", double(p.x), double(p.y));
    // The bottom strip ends the app half a second later, from inside a frame.
    if (p.y < 100)
      runAction(Sequence::create(
          {Delay::create(0.5f), Call::create([] { SceneManager::instance().end(); })}));
    return true;
  }

  int generation_ = 0;
  int touches_ = 0;
  int clicks_ = 0;
  bool lit_ = false;
  double last_[2] = {0, 0};
  int dice_ = 0;
  std::vector<int> order_{3, 1, 2};
};

class TestApp : public testing_support::TestApplication {
 public:
  TestApp() : TestApplication(kTag) {}
  void initContextAttributes() override {
    logWrite(kLogDebug, kTag, "context attributes");
    View::setContextAttributes(ContextAttributes{8, 8, 8, 8, 24, 8});
  }
  bool onLaunchFinished() override {
    logWrite(kLogDebug, kTag, "launch finished");
    layDesign();
    SceneManager& sm = SceneManager::instance();
    sm.setDisplayStats(false);
    setSharedFieldsProvider(&writeShared);
    sm.runWithScene(TestLayer::scene());
    return true;
  }
};

std::unique_ptr<TestApp> gApp;

}  // namespace

engine::Size engineAppDesignSize() {
  return testing_support::TestApplication::kDesign;
}

extern "C" void engineAppMain(engine::JavaEnv* env) {
  logWrite(kLogDebug, "main", "engineAppMain %s", env ? "with Java" : "without Java");
  gApp = std::make_unique<TestApp>();
}
