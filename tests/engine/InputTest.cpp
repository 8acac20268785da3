#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/ImageButton.h"
#include "engine/InputQueue.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "tests/engine/Helpers.h"

using namespace engine;

namespace {

// A screen layer with one button (70 x 70 at (100, 100), so 65..135 on both axes) alone in
// a menu placed at the origin, as the game's screens place theirs.
class Input : public enginetest::RunningScene {
 protected:
  void SetUp() override {
    RunningScene::SetUp();
    button = makeButton("button", {100, 100});
    menu = placeMenu(button, layer.get());
  }
  Ref<ImageButton> makeButton(const std::string& name, Vec2 at) {
    auto b = ImageButton::create("common/back.png", "common/back_2.png",
                                 [this, name](Node*) { log.push_back(name); });
    b->setPosition(at);
    return b;
  }
  Ref<Menu> placeMenu(const Ref<ImageButton>& b, Node* parent) {
    auto m = Menu::create({b});
    m->setAnchorPoint({0, 0});
    m->setPosition(0, 0);
    parent->addChild(m);
    return m;
  }
  // A listener at a fixed priority that records what it hears and claims when told to.
  Ref<TouchListener> fixed(int priority, bool claim = false, bool swallow = false) {
    auto l = TouchListener::create();
    const std::string name = "p" + std::to_string(priority);
    l->swallowTouches = swallow;
    l->onTouchBegan = [this, name, claim](Touch*, Event*) {
      log.push_back(name);
      return claim;
    };
    l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + " end"); };
    dispatcher().addTouchListener(l, priority);
    return l;
  }
  EventDispatcher& dispatcher() { return SceneManager::instance().eventDispatcher(); }
  const Texture* picture(const char* file) {
    return SceneManager::instance().textureCache().find(file);
  }
  using Log = std::vector<std::string>;

  Ref<ImageButton> button;
  Ref<Menu> menu;
  Log log;
};

TEST_F(Input, TouchOnAnEnabledButtonGoesToItsMenuAlone) {
  fixed(1);
  fixed(2);
  down(100, 100);
  EXPECT_TRUE(button->isSelected());
  EXPECT_EQ(button->currentImage(), picture("common/back_2.png"));
  EXPECT_TRUE(log.empty());  // nothing fires while the touch is held
  up(101, 99);
  EXPECT_EQ(log, Log{"button"});
  EXPECT_EQ(button->currentImage(), picture("common/back.png"));
}

TEST_F(Input, ReleaseOutsideTheButtonDoesNotFire) {
  down(100, 100);
  up(300, 300);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(button->isSelected());
  EXPECT_EQ(button->currentImage(), picture("common/back.png"));

  // Sliding off shows the normal picture; sliding back on presses it again.
  down(100, 100);
  dispatcher().touchMoved(0, {300, 300});
  EXPECT_EQ(button->currentImage(), picture("common/back.png"));
  dispatcher().touchMoved(0, {110, 90});
  EXPECT_EQ(button->currentImage(), picture("common/back_2.png"));
  up(110, 90);
  EXPECT_EQ(log, Log{"button"});
}

TEST_F(Input, ButtonEdgesAreInside) {
  struct Case {
    Vec2 at;
    bool fires;
  };
  for (Case c : {Case{{65, 65}, true}, Case{{135, 135}, true}, Case{{65, 135}, true},
                 Case{{64.9f, 100}, false}, Case{{100, 135.1f}, false}}) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    log.clear();
    tap(c.at.x, c.at.y);
    EXPECT_EQ(log.size(), c.fires ? 1u : 0u);
  }
  EXPECT_TRUE(Rect(10, 20, 30, 40).containsPoint({40, 60}));
  EXPECT_TRUE(Rect(10, 20, 30, 40).containsPoint({10, 20}));
  EXPECT_FALSE(Rect(10, 20, 30, 40).containsPoint({40.01f, 60}));
}

TEST_F(Input, TouchElsewhereReachesFixedListenersInPriorityOrder) {
  fixed(3);
  fixed(1);
  fixed(-1);
  fixed(2);
  tap(400, 400);
  EXPECT_EQ(log, (Log{"p-1", "p1", "p2", "p3"}));

  // Below zero comes before the menus, above zero after them.
  log.clear();
  tap(100, 100);
  EXPECT_EQ(log, (Log{"p-1", "button"}));
}

TEST_F(Input, ClaimingListenerGetsTheEndAndASwallowingOneStopsTheTouch) {
  fixed(1, /*claim=*/true);
  fixed(2, /*claim=*/true, /*swallow=*/true);
  fixed(3);
  tap(400, 400);
  EXPECT_EQ(log, (Log{"p1", "p2", "p1 end", "p2 end"}));
}

TEST_F(Input, DisabledMenuOrButtonPassesTheTouchOn) {
  fixed(1);
  menu->setEnabled(false);
  tap(100, 100);
  EXPECT_EQ(log, Log{"p1"});

  menu->setEnabled(true);
  button->setEnabled(false);
  log.clear();
  tap(100, 100);
  EXPECT_EQ(log, Log{"p1"});
  EXPECT_EQ(button->currentImage(), picture("common/back.png"));  // no disabled picture given

  auto three =
      ImageButton::create("common/home.png", "common/home_2.png", "common/again.png", [](Node*) {});
  three->setEnabled(false);
  EXPECT_EQ(three->currentImage(), picture("common/again.png"));
}

TEST_F(Input, TopmostMenuTakesTheTouchWhereTwoOverlap) {
  auto upper = makeButton("upper", {110, 110});
  auto upperMenu = placeMenu(upper, layer.get());
  tap(100, 100);
  EXPECT_EQ(log, Log{"upper"});

  // A layer added later lies over the first one, with everything in it.
  auto top = Layer::create();
  root->addChild(top);
  auto topMenu = placeMenu(makeButton("top", {90, 90}), top.get());
  log.clear();
  tap(100, 100);
  EXPECT_EQ(log, Log{"top"});

  // A disabled or hidden menu on top lets the one below have it.
  topMenu->setEnabled(false);
  upperMenu->setVisible(false);
  log.clear();
  tap(100, 100);
  EXPECT_EQ(log, Log{"button"});
}

TEST_F(Input, RemoveAllListenersStopsEverything) {
  fixed(1);
  layer->setKeyEventsEnabled(true);
  EXPECT_EQ(dispatcher().listenerCount(), 3u);
  dispatcher().removeAllListeners();
  EXPECT_EQ(dispatcher().listenerCount(), 0u);
  tap(100, 100);
  tap(400, 400);
  keyBack();
  EXPECT_TRUE(log.empty());
}

TEST_F(Input, RemoveAllListenersFromInsideAButtonCallback) {
  // What a new screen's build does from inside the button that leads to it.
  auto leave = ImageButton::create("common/back.png", "common/back_2.png", [this](Node*) {
    log.push_back("leave");
    dispatcher().removeAllListeners();
    fixed(5);  // the next screen's own listener
  });
  leave->setPosition(300, 300);
  placeMenu(leave, layer.get());
  fixed(1);
  tap(300, 300);
  EXPECT_EQ(log, Log{"leave"});
  EXPECT_EQ(dispatcher().listenerCount(), 1u);
  log.clear();
  tap(300, 300);
  tap(100, 100);
  EXPECT_EQ(log, (Log{"p5", "p5"}));
}

TEST_F(Input, RemoveAllListenersDuringDispatchCallsNoLaterListener) {
  // During touch-began: the first listener removes everything, nobody after it hears it.
  auto first = TouchListener::create();
  first->onTouchBegan = [this](Touch*, Event*) {
    log.push_back("first");
    dispatcher().removeAllListeners();
    return false;
  };
  dispatcher().addTouchListener(first, -5);
  fixed(1);
  tap(100, 100);
  EXPECT_EQ(log, Log{"first"});

  // During touch-ended: the first claimer removes everything, the second hears no end.
  log.clear();
  auto a = TouchListener::create();
  a->onTouchBegan = [](Touch*, Event*) { return true; };
  a->onTouchEnded = [this](Touch*, Event*) {
    log.push_back("a end");
    dispatcher().removeAllListeners();
  };
  dispatcher().addTouchListener(a, 1);
  fixed(2, /*claim=*/true);
  tap(400, 400);
  EXPECT_EQ(log, (Log{"p2", "a end"}));
  EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(Input, ListenerCountFollowsRegistrationAndRemoval) {
  EXPECT_EQ(dispatcher().listenerCount(), 1u);  // the menu
  auto l = fixed(1);
  layer->setKeyEventsEnabled(true);
  layer->setKeyEventsEnabled(true);  // enabling twice registers once
  EXPECT_EQ(dispatcher().listenerCount(), 3u);
  layer->setKeyEventsEnabled(false);
  EXPECT_EQ(dispatcher().listenerCount(), 2u);
  dispatcher().removeListener(l.get());
  EXPECT_EQ(dispatcher().listenerCount(), 1u);
  layer->removeChild(menu.get());
  menu.reset();
  button.reset();
  EXPECT_EQ(dispatcher().listenerCount(), 0u);  // a destroyed menu takes its listener along
}

// A layer that records the keys it receives.
class KeyLayer : public Layer {
 public:
  KeyLayer(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void onKeyReleased(KeyCode k, Event*) override {
    log_->push_back(name_ + (k == KeyCode::Back ? " back" : " other"));
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

TEST_F(Input, BackKeyReachesOnlyRunningLayersWithKeyEventsEnabled) {
  auto enabled = createAndInit<KeyLayer>(&log, "enabled");
  auto quiet = createAndInit<KeyLayer>(&log, "quiet");
  auto offstage = createAndInit<KeyLayer>(&log, "offstage");
  root->addChild(enabled);
  root->addChild(quiet);
  enabled->setKeyEventsEnabled(true);
  offstage->setKeyEventsEnabled(true);
  keyBack();
  EXPECT_EQ(log, Log{"enabled back"});

  // After every listener is removed, enabling key events again works again.
  dispatcher().removeAllListeners();
  log.clear();
  keyBack();
  EXPECT_TRUE(log.empty());
  enabled->setKeyEventsEnabled(true);
  keyBack();
  EXPECT_EQ(log, Log{"enabled back"});
}

TEST_F(Input, ButtonInAScaledLayerIsHitWhereItIsDrawn) {
  // Layers scale about the window's centre (270, 480): the button at (100, 100) in a layer
  // at half scale is drawn around (185, 290), half its size.
  layer->setScale(0.5f);
  tap(100, 100);
  EXPECT_TRUE(log.empty());
  tap(185 + 17, 290 - 17);
  EXPECT_EQ(log, Log{"button"});
}

TEST_F(Input, InputIsIgnoredDuringAFade) {
  auto next = Scene::create();
  auto nextLayer = createAndInit<KeyLayer>(&log, "next");
  next->addChild(nextLayer);
  nextLayer->setKeyEventsEnabled(true);
  placeMenu(makeButton("next button", {200, 200}), nextLayer.get());
  fixed(1);
  SceneManager::instance().replaceScene(next, 1.0f);
  step(1);
  for (int f = 1; f < 60; ++f) {
    tap(200, 200);
    tap(400, 400);
    keyBack();
    step();
  }
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(SceneManager::instance().inTransition());
  tap(200, 200);
  keyBack();
  tap(400, 400);
  EXPECT_EQ(log, (Log{"next button", "next back", "p1"}));
}

}  // namespace

namespace input_queue {

using engine::InputEvent;
using engine::InputQueue;
using Type = InputEvent::Type;

InputEvent ev(Type type, int id = 0, float x = 0) {
  InputEvent e;
  e.type = type;
  e.touchId = id;
  e.location = {x, 0};
  return e;
}

std::string drain(InputQueue& q) {
  static const char* names[] = {"none", "down", "move", "up", "cancel", "back", "bg", "fg", "quit"};
  std::string out;
  InputEvent e;
  while (q.pop(e)) {
    out += std::string(out.empty() ? "" : " ") + names[int(e.type)] + std::to_string(e.touchId);
    if (e.type == Type::TouchMove) out += "@" + std::to_string(int(e.location.x));
  }
  return out;
}

TEST(InputQueue, HeldInputKeepsEveryLiftAndLifecycleEventAndCoalescesMoves) {
  InputQueue q;
  q.push(ev(Type::TouchDown, 1));
  for (int x = 1; x <= 1000; ++x) q.push(ev(Type::TouchMove, 1, float(x)));
  q.push(ev(Type::TouchDown, 2));
  q.push(ev(Type::TouchMove, 2, 7));
  q.push(ev(Type::TouchMove, 1, 1001));  // finger 1's move waits behind finger 2's: merged
  q.push(ev(Type::Background));
  q.push(ev(Type::TouchMove, 1, 1002));  // a lifecycle event stands between: kept apart
  q.push(ev(Type::Foreground));
  q.push(ev(Type::TouchUp, 1));
  q.push(ev(Type::TouchCancel, 2));
  q.push(ev(Type::Back));
  EXPECT_EQ(drain(q), "down1 move1@1001 down2 move2@7 bg0 move1@1002 fg0 up1 cancel2 back0");
}

TEST(InputQueue, OverflowCancelsTheTouchesTheGameHasSeenBeginAndForgetsTheRest) {
  InputQueue q;
  q.push(ev(Type::TouchDown, 1));
  InputEvent e;
  ASSERT_TRUE(q.pop(e));  // the game has finger 1 down
  q.push(ev(Type::Background));
  // Taps of new fingers pile up while input is held, until the ring is full.
  for (int id = 2; q.size() < InputQueue::kCapacity; ++id) {
    q.push(ev(Type::TouchDown, id));
    if (q.size() < InputQueue::kCapacity) q.push(ev(Type::TouchUp, id));
  }
  q.push(ev(Type::Foreground));
  q.push(ev(Type::TouchMove, 1, 5));  // finger 1 was cancelled: what it does later is not passed
  q.push(ev(Type::TouchUp, 1));
  q.push(ev(Type::TouchDown, 1));  // a new touch with the same id is
  q.push(ev(Type::TouchUp, 1));
  EXPECT_EQ(drain(q), "bg0 cancel1 fg0 down1 up1");
}

// The event that fills the ring belongs to a touch that the overflow gives up: a later move
// of a finger the game has seen begin, or a move or lift of one whose beginning was held.
TEST(InputQueue, TheEventThatFillsTheRingIsNotPassedOnForATouchGivenUp) {
  struct Case {
    const char* name;
    bool seen;  // the game has taken finger 1's beginning
    Type last;
    const char* expected;
  };
  const Case cases[] = {
      {"a move of a finger the game has", true, Type::TouchMove, "cancel1"},
      {"the lift of a finger the game has", true, Type::TouchUp, "cancel1"},
      {"a move of a finger held from its beginning", false, Type::TouchMove, ""},
      {"the lift of a finger held from its beginning", false, Type::TouchUp, ""},
  };
  for (const Case& c : cases) {
    InputQueue q;
    q.push(ev(Type::TouchDown, 1));
    InputEvent e;
    if (c.seen) {
      ASSERT_TRUE(q.pop(e));
    }
    // Other fingers' taps fill the ring, finger 1's own event comes last.
    for (int id = 2; q.size() < InputQueue::kCapacity; ++id) {
      q.push(ev(Type::TouchDown, id));
      if (q.size() < InputQueue::kCapacity) q.push(ev(Type::TouchUp, id));
    }
    q.push(ev(c.last, 1, 9));
    EXPECT_EQ(drain(q), c.expected) << c.name;
    // The next touch of that id is passed on whole.
    q.push(ev(Type::TouchDown, 1));
    q.push(ev(Type::TouchUp, 1));
    EXPECT_EQ(drain(q), "down1 up1") << c.name;
  }
}

TEST(InputQueue, BackgroundAndForegroundAreTakenAheadOfHeldTouches) {
  InputQueue q;
  q.push(ev(Type::TouchDown, 1));
  q.push(ev(Type::TouchCancel, 1));
  q.push(ev(Type::Background));
  q.push(ev(Type::TouchDown, 2));
  q.push(ev(Type::Back));
  q.push(ev(Type::Foreground));
  InputEvent e;
  ASSERT_TRUE(q.popLifecycle(e));
  EXPECT_EQ(e.type, Type::Background);
  ASSERT_TRUE(q.popLifecycle(e));
  EXPECT_EQ(e.type, Type::Foreground);
  EXPECT_FALSE(q.popLifecycle(e));
  EXPECT_EQ(drain(q), "down1 cancel1 down2 back0");
}

}  // namespace input_queue
