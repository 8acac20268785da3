/*
 * Checks the engine's actions by running a scene frame by frame and looking at nodes at chosen
 * frames. Durations turn into frame counts at 60 frames a second, so many tests look one frame
 * before an action should end and again on the frame where it should. Later tests cover actions
 * that start, stop or remove things from inside a running frame. The last ones use a logging
 * action to check the order of start, updates and stop that a custom interval action can rely on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/SceneManager.h"
#include "tests/engine/Helpers.h"

using namespace engine;

namespace {

// Nodes from addNode are already in the running layer, so their actions advance from the next
// step. Tests about entering the scene create their nodes directly instead. currentFrame adds one
// because a callback runs before its own frame has been counted.
class Actions : public enginetest::RunningScene {
 protected:
  Ref<Node> addNode(Vec2 at = {}) {
    auto n = Node::create();
    n->setPosition(at);
    layer->addChild(n);
    return n;
  }
  // The frame being run, as seen from a callback inside it.
  int currentFrame() const { return frames + 1; }
};

// Halfway, at frame 30, x is 10 + 100 / 2 = 60 and y is 20 - 50.5 / 2 = -5.25. The end is compared
// exactly, so the last update has to land on the target itself rather than on a sum of small
// steps. The finished action must also be gone within that same frame.
TEST_F(Actions, MoveToEndsExactlyOnTargetAtFrameSixty) {
  auto n = addNode({10, 20});
  n->runAction(MoveTo::create(1, {110, -30.5f}));
  step(30);
  EXPECT_NEAR(n->position().x, 60, 1e-3);
  EXPECT_NEAR(n->position().y, -5.25, 1e-3);
  step(29);
  EXPECT_NE(n->position(), Vec2(110, -30.5f));
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
  step(1);
  EXPECT_EQ(n->position(), Vec2(110, -30.5f));
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

// The steps last 0.5 + 0.7 + 0.7 = 1.9 s, so the calls fall on frames 30 and 114 and the first
// move ends at 1.2 s, frame 72. Time left over from one step passes to the next; losing it would
// make the last call late.
TEST_F(Actions, SequenceRunsItsCallsWhenTheirTimeComes) {
  auto n = addNode();
  std::vector<int> calls;
  n->runAction(Sequence::create({
      Delay::create(0.5f),
      Call::create([&] { calls.push_back(currentFrame()); }),
      MoveBy::create(0.7f, {70, 0}),
      MoveBy::create(0.7f, {0, 70}),
      Call::create([&] { calls.push_back(currentFrame()); }),
  }));
  step(72);
  // The first move ends exactly; the second starts in the same frame with the time left.
  EXPECT_EQ(n->position().x, 70);
  // Frame 72 ends the first move almost exactly, so the leftover is mere rounding and y has hardly
  // moved.
  EXPECT_NEAR(n->position().y, 0, 1e-3);
  step(50);
  EXPECT_EQ(calls, (std::vector<int>{30, 114}));
  EXPECT_EQ(n->position(), Vec2(70, 70));
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

// Steps without duration cost no frame: the sequence runs through them until it meets one that
// takes time.
TEST_F(Actions, InstantStepsRunInOrderWithinOneFrame) {
  auto n = addNode();
  std::vector<std::string> seen;
  n->runAction(Sequence::create({
      Call::create([&] { seen.push_back("call@" + std::to_string(currentFrame())); }),
      Place::create({5, 6}),
      CallWithNode::create([&](Node* who) {
        // Checks two things at once: the callback gets the node the sequence runs on, and the
        // Place before it has already taken effect.
        seen.push_back(who == n.get() && who->position() == Vec2(5, 6) ? "placed" : "wrong");
      }),
      Hide::create(),
      CallWithNode::create(
          [&](Node* who) { seen.push_back(who->isVisible() ? "shown" : "hidden"); }),
      Delay::create(0.5f),
      Show::create(),
      Call::create([&] { seen.push_back("a@" + std::to_string(currentFrame())); }),
      Delay::create(0),
      Call::create([&] { seen.push_back("b@" + std::to_string(currentFrame())); }),
  }));
  step(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"call@1", "placed", "hidden"}));
  step(40);
  // The half second counts from frame 1, so "a" falls on frame 30. The zero-length delay does not
  // push "b" into frame 31.
  EXPECT_EQ(seen, (std::vector<std::string>{"call@1", "placed", "hidden", "a@30", "b@30"}));
  EXPECT_TRUE(n->isVisible());
}

// One round is 1200 frames, about 1.1 px each, so the 0.05 tolerance catches a slip of a single
// frame. Ten rounds give small errors the chance to add up: a repeat that dropped its leftover
// time at each wrap would fall behind.
TEST_F(Actions, RepeatForeverWrapsEveryTwentySecondsWithoutDrift) {
  // The sky scroll: a move of 1329 px over 20 s, then back to the origin, forever.
  auto n = addNode();
  n->runAction(RepeatForever::create(
      Sequence::create({MoveBy::create(20, {-1329, 0}), Place::create({0, 0})})));
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE(round);
    step(600);
    EXPECT_NEAR(n->position().x, -664.5, 0.05);
    step(599);
    EXPECT_NEAR(n->position().x, -1329.0 * 1199 / 1200, 0.05);
    // The move's last frame also runs the Place, so the node is back at the origin without a frame
    // spent at -1329.
    step(1);
    EXPECT_NEAR(n->position().x, 0, 0.01);
    EXPECT_EQ(n->position().y, 0);
  }
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

// The 30 frames spent outside the scene must not count. If they did, the move would be over 30
// frames after entering rather than 60.
TEST_F(Actions, ActionOnNodeOutsideTheSceneStartsWhenItEnters) {
  auto n = Node::create();
  n->runAction(MoveTo::create(1, {100, 0}));
  step(30);
  EXPECT_EQ(n->position(), Vec2(0, 0));
  layer->addChild(n);
  step(59);
  EXPECT_LT(n->position().x, 100);
  step(1);
  EXPECT_EQ(n->position(), Vec2(100, 0));
}

// The node enters on frame 30, in the middle of the action pass. Its own move must not advance in
// that pass, whichever action was started first, so it ends 60 frames later, on frame 90.
TEST_F(Actions, NodeEnteringDuringAFrameFirstAdvancesInTheNext) {
  // Whether the entering node's actions were started before or after those of the node
  // that adds it must not matter.
  for (bool enteringFirst : {true, false}) {
    SCOPED_TRACE(enteringFirst ? "entering node's action started first" : "started last");
    auto adder = addNode();
    auto entering = Node::create();
    auto startEntering = [&] { entering->runAction(MoveTo::create(1, {100, 0})); };
    if (enteringFirst) startEntering();
    adder->runAction(
        Sequence::create({Delay::create(0.5f), Call::create([&] { layer->addChild(entering); })}));
    if (!enteringFirst) startEntering();
    step(30);
    ASSERT_TRUE(entering->isRunning());
    // Any movement here would mean that the entering node was advanced in the frame that added it.
    EXPECT_EQ(entering->position(), Vec2(0, 0));
    step(59);
    EXPECT_LT(entering->position().x, 100);
    step(1);
    EXPECT_EQ(entering->position(), Vec2(100, 0));
    // Clears this round's nodes away so the next order starts with an empty layer.
    layer->removeAllChildren();
  }
}

// On frame 30 a call starts moves on its own node, on a node with an action already running and on
// a node that had none. These cases differ in whether the frame's pass has yet to reach the
// target, yet all the moves must wait for frame 31 and end on frame 90.
TEST_F(Actions, ActionStartedDuringAFrameFirstAdvancesInTheNext) {
  auto n = addNode();
  auto busy = addNode();  // already has actions of its own, before and after n's
  busy->runAction(RepeatForever::create(RotateBy::create(1, 360)));
  auto late = Node::create();
  layer->addChild(late);
  n->runAction(Sequence::create({Delay::create(0.5f), Call::create([&] {
                                   n->runAction(MoveTo::create(1, {100, 0}));
                                   busy->runAction(MoveTo::create(1, {0, 100}));
                                   late->runAction(MoveTo::create(1, {50, 50}));
                                 })}));
  // And one started from a scheduled callback, which runs after the frame's actions.
  auto scheduled = addNode();
  scheduled->schedule(
      "start",
      [&](float) {
        scheduled->runAction(MoveTo::create(1, {-100, 0}));
        // Unscheduling from inside the callback keeps it from firing again half a second later and
        // starting a second move.
        scheduled->unschedule("start");
      },
      0.5f);
  step(30);
  EXPECT_EQ(n->position(), Vec2(0, 0));
  EXPECT_EQ(busy->position(), Vec2(0, 0));
  EXPECT_EQ(late->position(), Vec2(0, 0));
  EXPECT_EQ(scheduled->position(), Vec2(0, 0));
  step(59);
  EXPECT_LT(n->position().x, 100);
  EXPECT_LT(busy->position().y, 100);
  EXPECT_GT(scheduled->position().x, -100);
  step(1);
  EXPECT_EQ(n->position(), Vec2(100, 0));
  EXPECT_EQ(busy->position(), Vec2(0, 100));
  EXPECT_EQ(late->position(), Vec2(50, 50));
  EXPECT_EQ(scheduled->position(), Vec2(-100, 0));
}

// The call on frame 6 stops three actions: one started before its own sequence, that sequence
// itself and one started after it. The rest of the sequence must not run either, so the MoveBy
// behind the call never shifts the node.
TEST_F(Actions, StopAllActionsFromInsideOwnSequenceStopsEverything) {
  auto n = addNode();
  n->runAction(RepeatForever::create(RotateBy::create(1, 90)));
  n->runAction(Sequence::create({Delay::create(0.1f), Call::create([&] { n->stopAllActions(); }),
                                 MoveBy::create(1, {100, 0})}));
  n->runAction(ScaleTo::create(1, 2));
  step(6);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
  // The values are recorded rather than predicted, so the test asks just that nothing changes
  // after the stop, not how far each action got.
  const float rotation = n->rotation(), scale = n->scale();
  step(120);
  EXPECT_EQ(n->position(), Vec2(0, 0));
  EXPECT_EQ(n->rotation(), rotation);
  EXPECT_EQ(n->scale(), scale);
  // The manager's total is checked as well as the node's count, so nothing may stay behind in its
  // books.
  EXPECT_EQ(SceneManager::instance().actionManager().totalActions(), 0u);
}

// The call stops the very repeat that is running it, then starts a new move. Just the new move may
// survive: a repeat that carried on would make the count 2 on frame 30, and would start the move
// afresh on frame 60.
TEST_F(Actions, CallMayStopAllAndStartAfreshOnTheSameNode) {
  auto n = addNode();
  n->runAction(RepeatForever::create(
      Sequence::create({Delay::create(0.5f), CallWithNode::create([](Node* self) {
                          self->stopAllActions();
                          self->runAction(MoveTo::create(0.5f, {50, 0}));
                        })})));
  step(30);
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
  step(30);
  EXPECT_EQ(n->position(), Vec2(50, 0));
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

// The inner block drops the test's own reference, so after it the layer and the actions are what
// may keep the node alive. Removal on frame 12 has to release it although its sequence is still in
// the middle of a step.
TEST_F(Actions, CallMayTakeItsOwnNodeOffTheScreen) {
  int destroyed = 0;
  {
    auto n = make<enginetest::CountedNode>(&destroyed);
    layer->addChild(n);
    n->runAction(MoveBy::create(2, {10, 0}));
    n->runAction(Sequence::create(
        {Delay::create(0.2f), CallWithNode::create([](Node* self) { self->removeFromParent(); }),
         Call::create([] { ADD_FAILURE() << "ran after its node was cleaned up"; })}));
  }
  step(12);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(SceneManager::instance().actionManager().totalActions(), 0u);
  // Runs on after the node's destruction, so that an action left behind would get its chance to
  // run the failing call.
  step(5);
}

// From 350 to 10 the short way is 20 degrees forward, through 360, while the long way is 340 back.
// The distance is measured from the starting angle, so a jump to an equivalent angle at the start
// would fail as well.
TEST_F(Actions, RotateToTurnsTheShortWay) {
  struct Case {
    float from, to;
  };
  for (Case c : {Case{350, 10}, Case{10, 350}, Case{0, 90}, Case{0, 270}, Case{90, -90},
                 Case{720, 30}, Case{-170, 170}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    auto n = addNode();
    n->setRotation(c.from);
    n->runAction(RotateTo::create(1, c.to));
    float farthest = 0;
    // Stops at frame 59 because the last frame may jump by whole turns: from 350 the rotation
    // nears 370 and then becomes 10, which is 340 from the start.
    for (int f = 1; f < 60; ++f) {
      step();
      farthest = std::max(farthest, std::abs(n->rotation() - c.from));
    }
    EXPECT_LE(farthest, 180.0f);
    step();
    // It ends on the angle it was asked for, not on an equivalent one.
    EXPECT_EQ(n->rotation(), c.to);
  }
}

// Scaling by 3.5 takes 0.3 to 1.05, a growth of 0.75. The easing curve multiplies that growth, and
// may pass 1 on the way, which is why the scale can exceed its final value.
TEST_F(Actions, ElasticScaleByGrowsFromPointThreeToOnePointOhFive) {
  // The count panel's entrance: scale 0.3, then a scale-by of 3.5 over 1 s, elastic-out.
  auto n = addNode();
  n->setScale(0.3f);
  n->runAction(ElasticOut::create(ScaleBy::create(1, 3.5f), 0.3f));
  float highest = 0;
  for (int f = 1; f <= 60; ++f) {
    step();
    highest = std::max(highest, n->scale());
    if (f == 9 || f == 18) {
      EXPECT_NEAR(n->scale(), 0.3 + 0.75 * ElasticOut::curve(f / 60.0f, 0.3f), 1e-4) << f;
    }
  }
  EXPECT_GT(highest, 1.25f);  // overshoots before settling
  // Compared exactly with the same float product; the literal 1.05f need not be the same number.
  EXPECT_EQ(n->scaleX(), 0.3f * 3.5f);
  EXPECT_EQ(n->scaleY(), 0.3f * 3.5f);
}

TEST_F(Actions, FadeOpacityIsTheLinearValueTruncated) {
  struct Case {
    const char* what;
    std::function<Ref<IntervalAction>()> make;
    uint8_t start;
    int frame;
    int expected;
  };
  const Case cases[] = {
      {"0->150", [] { return Ref<IntervalAction>(FadeTo::create(1, 150)); }, 0, 1, 2},
      {"0->150", [] { return Ref<IntervalAction>(FadeTo::create(1, 150)); }, 0, 12, 30},
      {"0->150", [] { return Ref<IntervalAction>(FadeTo::create(1, 150)); }, 0, 59, 147},
      {"0->150", [] { return Ref<IntervalAction>(FadeTo::create(1, 150)); }, 0, 60, 150},
      {"fade-in", [] { return Ref<IntervalAction>(FadeIn::create(1)); }, 0, 20, 85},
      {"fade-in", [] { return Ref<IntervalAction>(FadeIn::create(1)); }, 0, 30, 127},
      {"fade-out", [] { return Ref<IntervalAction>(FadeOut::create(1)); }, 255, 1, 250},
      {"fade-out", [] { return Ref<IntervalAction>(FadeOut::create(1)); }, 255, 12, 204},
      {"fade-out", [] { return Ref<IntervalAction>(FadeOut::create(1)); }, 255, 30, 127},
      {"fade-out", [] { return Ref<IntervalAction>(FadeOut::create(1)); }, 255, 60, 0},
      {"100->0 in 0.5 s", [] { return Ref<IntervalAction>(FadeTo::create(0.5f, 0)); }, 100, 3, 90},
      {"200->50", [] { return Ref<IntervalAction>(FadeTo::create(1, 50)); }, 200, 40, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " frame " << c.frame);
    auto n = addNode();
    n->setOpacity(c.start);
    n->runAction(c.make());
    step(c.frame);
    EXPECT_EQ(int(n->opacity()), c.expected);
    // Many rows stop in the middle of a fade; taking the node out keeps its unfinished action from
    // running on through later rows.
    layer->removeChild(n.get());
  }
}

// The sprite starts with a cropped part of another picture, so the test sees that the animation
// replaces the rectangle and size along with the texture. At 0.25 s a picture, the switch falls on
// frame 15: frame 14 must still show the first one.
TEST_F(Actions, FrameAnimationSwitchesPictureAndRectAtItsDelay) {
  TextureCache& cache = SceneManager::instance().textureCache();
  auto s = Sprite::create("common/stop.png", Rect(10, 10, 50, 60));
  s->setPosition(100, 200);
  s->setScale(0.5f);
  layer->addChild(s);
  auto anim = Animation::create({"common/back.png", "common/again.png"}, 0.25f);
  s->runAction(FrameAnimation::create(anim));
  step(1);
  EXPECT_EQ(s->texture(), cache.find("common/back.png"));
  EXPECT_EQ(s->textureRect(), Rect(0, 0, 70, 70));
  EXPECT_EQ(s->contentSize(), Size(70, 70));
  step(13);
  EXPECT_EQ(s->texture(), cache.find("common/back.png"));
  step(1);
  EXPECT_EQ(s->texture(), cache.find("common/again.png"));
  EXPECT_EQ(s->textureRect(), Rect(0, 0, 120, 120));
  // Frame 45 is well past the animation's end on frame 30.
  step(30);
  EXPECT_EQ(s->texture(), cache.find("common/again.png"));  // it stays on its last picture
  EXPECT_EQ(s->position(), Vec2(100, 200));
  EXPECT_EQ(s->scale(), 0.5f);
}

// Each picture lasts 18 frames and a round 36. Each round looks one frame before the switch and on
// it, so over 720 frames a drift of a single frame would show.
TEST_F(Actions, RepeatedFrameAnimationKeepsItsBeat) {
  TextureCache& cache = SceneManager::instance().textureCache();
  auto s = Sprite::create("common/back.png");
  layer->addChild(s);
  s->runAction(RepeatForever::create(
      FrameAnimation::create(Animation::create({"common/home.png", "common/again.png"}, 0.3f))));
  const Texture* home = cache.find("common/home.png");
  const Texture* again = cache.find("common/again.png");
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    step(17);
    EXPECT_EQ(s->texture(), home);
    step(1);
    EXPECT_EQ(s->texture(), again);
    step(18);
  }
}

// Durations of composed actions are derived: the frames give 2 * 0.25 = 0.5 s, and the sequence
// 0.5 + 0 + 0.7 = 1.2 s, its call adding nothing. An easing wrapper takes the duration of the
// action inside it.
TEST_F(Actions, CloneAndReverseKeepTheDuration) {
  auto anim = Animation::create({"common/back.png", "common/again.png"}, 0.25f);
  struct Case {
    const char* what;
    Ref<FiniteTimeAction> action;
    float duration;
  };
  const Case cases[] = {
      {"move-to", MoveTo::create(0.7f, {1, 2}), 0.7f},
      {"move-by", MoveBy::create(0.7f, {1, 2}), 0.7f},
      {"scale-to", ScaleTo::create(0.4f, 2), 0.4f},
      {"scale-by", ScaleBy::create(0.4f, 2), 0.4f},
      {"rotate-to", RotateTo::create(1.5f, 30), 1.5f},
      {"rotate-by", RotateBy::create(1.5f, 30), 1.5f},
      {"fade-to", FadeTo::create(0.3f, 9), 0.3f},
      {"fade-in", FadeIn::create(0.3f), 0.3f},
      {"fade-out", FadeOut::create(0.3f), 0.3f},
      {"delay", Delay::create(2.5f), 2.5f},
      {"ease-in", EaseIn::create(MoveBy::create(0.7f, {1, 0}), 2), 0.7f},
      {"ease-out", EaseOut::create(MoveBy::create(0.7f, {1, 0}), 2), 0.7f},
      {"bounce", BounceOut::create(MoveTo::create(1, {1, 0})), 1},
      {"elastic", ElasticOut::create(ScaleBy::create(1, 3.5f)), 1},
      {"frames", FrameAnimation::create(anim), 0.5f},
      {"sequence",
       Sequence::create({Delay::create(0.5f), Call::create([] {}), MoveBy::create(0.7f, {1, 0})}),
       1.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(c.action->duration(), c.duration);
    auto clone = c.action->clone();
    auto reverse = c.action->reverse();
    // Needed before the casts below, which use both pointers. It also asks the "to" kinds for a
    // reverse, though they do not store where they started.
    ASSERT_TRUE(clone && reverse);
    EXPECT_NE(clone.get(), c.action.get());
    EXPECT_FLOAT_EQ(static_cast<FiniteTimeAction*>(clone.get())->duration(), c.duration);
    EXPECT_FLOAT_EQ(static_cast<FiniteTimeAction*>(reverse.get())->duration(), c.duration);
  }
}

// Node a goes out and back in 60 frames while b runs a clone of the way out, ending at (30, 40).
// Both use the same counter: a's call runs once in each direction and b's once, which makes 3.
TEST_F(Actions, ReverseUndoesAndCloneRunsOnItsOwn) {
  auto a = addNode({10, 10});
  auto b = addNode({0, 0});
  int calls = 0;
  auto there = Sequence::create({MoveBy::create(0.5f, {30, 40}), Call::create([&] { ++calls; })});
  Ref<FiniteTimeAction> back(static_cast<FiniteTimeAction*>(there->reverse().get()));
  a->runAction(Sequence::create({there, back}));
  b->runAction(there->clone());
  step(60);
  EXPECT_EQ(a->position(), Vec2(10, 10));
  EXPECT_EQ(b->position(), Vec2(30, 40));
  EXPECT_EQ(calls, 3);

  std::vector<int> order;
  auto steps = Sequence::create({Call::create([&] { order.push_back(1); }), Delay::create(0.1f),
                                 Call::create([&] { order.push_back(2); })});
  // Reversing turns round the order of the steps as well: 2 runs first, then the delay of 6
  // frames, then 1.
  a->runAction(steps->reverse());
  step(7);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

// An interval action of the game's own, as the shake is: it sees its start, every step and
// its stop, in that order, and still has its target when it is stopped.
class Probe : public IntervalAction {
 public:
  // The log belongs to the caller and must outlive the action, its clones and its reverses, which
  // all write to the same one.
  static Ref<Probe> create(float d, std::vector<std::string>* log) {
    auto p = make<Probe>();
    p->initWithDuration(d);
    p->log_ = log;
    return p;
  }
  // Remembers the resting position before any update moves the node; update and stop both work
  // from it.
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    rest_ = target->position();
    log_->push_back("start");
  }
  // Places the node relative to rest_, not to where it is now, so offsets do not pile up. The
  // large factor makes a missing restore plain: after 10 of 60 frames the node is about 167 px
  // off. The exact comparison with 1 checks that the final update is not merely close to the end.
  void update(float t) override {
    target_->setPosition(rest_.x + 1000 * t, 0);
    log_->push_back(t == 1.0f ? "update 1" : "update");
  }
  // Uses the target before handing over to the base class, after whose stop the target is no
  // longer set. With the calls the other way round the node would stay displaced.
  void stop() override {
    log_->push_back(target_ ? "stop" : "stop without target");
    if (target_) target_->setPosition(rest_);
    IntervalAction::stop();
  }
  Ref<Action> clone() const override { return create(duration_, log_); }
  Ref<Action> reverse() const override { return create(duration_, log_); }

 private:
  std::vector<std::string>* log_ = nullptr;
  Vec2 rest_;
};

// Builds the full log for a given number of updates, so comparing with it also catches a second
// start or stop. A finished run has "update 1" as its last update; one cut short has plain updates
// throughout.
std::vector<std::string> expectedLog(int updates, bool finished) {
  std::vector<std::string> v{"start"};
  for (int i = 0; i < updates; ++i)
    v.push_back(finished && i == updates - 1 ? "update 1" : "update");
  v.push_back("stop");
  return v;
}

TEST_F(Actions, CustomIntervalActionIsStartedSteppedAndStopped) {
  std::vector<std::string> log;
  auto n = addNode({7, 8});
  auto p = Probe::create(0.5f, &log);
  n->runAction(p);
  // On a node in the running scene the start comes within runAction itself, before any frame.
  EXPECT_EQ(log, std::vector<std::string>{"start"});
  step(30);
  EXPECT_EQ(log, expectedLog(30, true));
  EXPECT_EQ(n->position(), Vec2(7, 8));
  // The test's own reference keeps the action alive after it finishes, so its cleared target can
  // be looked at.
  EXPECT_EQ(p->target(), nullptr);
  step(5);
  // One start, 30 updates and one stop make 32; the five extra frames must add nothing.
  EXPECT_EQ(log.size(), 32u);
}

// Each way of ending the action early has to call its stop once, with the target still set, or the
// node would not return to (7, 8). The test's reference keeps the node alive even when it is taken
// from its parent.
TEST_F(Actions, CustomIntervalActionIsStoppedWithTheNodesActions) {
  struct Case {
    const char* what;
    std::function<void(Node*, Action*)> end;
  };
  const Case cases[] = {
      {"stop all actions", [](Node* n, Action*) { n->stopAllActions(); }},
      {"removed from its parent", [](Node* n, Action*) { n->removeFromParent(); }},
      {"stopped alone", [](Node* n, Action* a) { n->stopAction(a); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    auto n = addNode({7, 8});
    Action* p = n->runAction(Probe::create(1, &log));
    step(10);
    c.end(n.get(), p);
    EXPECT_EQ(log, expectedLog(10, false));
    EXPECT_EQ(n->position(), Vec2(7, 8));
    step(10);
    // One start, 10 updates and one stop: nothing is logged after the action was ended.
    EXPECT_EQ(log.size(), 12u);
  }
}

// A sequence must stop a finished step before it begins the next, so "stop" comes before "call".
// The probe's 0.25 s is 15 frames, and the remaining five would show any late update.
TEST_F(Actions, CustomIntervalActionInsideASequence) {
  std::vector<std::string> log;
  auto n = addNode();
  n->runAction(
      Sequence::create({Probe::create(0.25f, &log), Call::create([&] { log.push_back("call"); })}));
  step(20);
  std::vector<std::string> expected = expectedLog(15, true);
  expected.push_back("call");
  EXPECT_EQ(log, expected);
}

}  // namespace
