/*
 * Checks the geometry, child lists, picture switching and lifetime of scene nodes. Geometry tests
 * set anchor, position, scale and rotation, then compare the resulting box or transform with
 * numbers worked out by hand. Child and texture tests change one thing and make sure the rest
 * stayed as it was. The factory tests count destructor runs, and look at the managers for actions,
 * timers and listeners that a destroyed node may have left behind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Actions.h"
#include "engine/SceneManager.h"
#include "tests/engine/Helpers.h"

using namespace engine;
using enginetest::picture;

namespace {

// Compares the lower-left corner and the size within a tolerance, because sines and scaling leave
// small rounding errors.
void expectRectNear(const Rect& r, const Rect& e, float tol = 1e-3f) {
  EXPECT_NEAR(r.minX(), e.minX(), tol);
  EXPECT_NEAR(r.minY(), e.minY(), tol);
  EXPECT_NEAR(r.size.width, e.size.width, tol);
  EXPECT_NEAR(r.size.height, e.size.height, tol);
}

class Nodes : public enginetest::RunningScene {};

TEST_F(Nodes, BoundingBoxHoldsTheScaledRotatedPicture) {
  // A 120 x 50 picture at scale 0.8, turned 30 degrees clockwise about its centre.
  auto s = Sprite::createWithTexture(picture(120, 50));
  s->setPosition(200, 300);
  s->setScale(0.8f);
  s->setRotation(30);
  const float c = std::cos(float(M_PI) / 6), sn = 0.5f;
  // Each side of the box is the sum of what both picture sides span along that axis: 0.8 * (103.92
  // + 25) = 103.14 wide and 0.8 * (60 + 43.30) = 82.64 high. The literals below check this formula
  // too.
  const float w = 0.8f * (120 * c + 50 * sn), h = 0.8f * (120 * sn + 50 * c);
  expectRectNear(s->boundingBox(), {200 - w / 2, 300 - h / 2, w, h});
  EXPECT_NEAR(w, 103.1384f, 1e-3);
  EXPECT_NEAR(h, 82.6410f, 1e-3);

  // Each corner of the turned picture lies on the box, none outside it. Clockwise with y
  // up: the right end of the picture's long axis dips below its centre.
  const Transform t = s->nodeToParentTransform();
  // The middle of the right edge is 60 from the centre, 48 after scaling. Turned 30 degrees
  // clockwise it lands 41.57 to the right and 24 down, at (241.57, 276).
  const Vec2 right = t.apply({120, 25});
  EXPECT_NEAR(right.x, 200 + 48 * c, 1e-3);
  EXPECT_NEAR(right.y, 300 - 48 * sn, 1e-3);
  const Rect box = s->boundingBox();
  for (Vec2 corner : {Vec2(0, 0), Vec2(120, 0), Vec2(0, 50), Vec2(120, 50)}) {
    Vec2 p = t.apply(corner);
    EXPECT_GE(p.x, box.minX() - 1e-3f);
    EXPECT_LE(p.x, box.maxX() + 1e-3f);
    EXPECT_GE(p.y, box.minY() - 1e-3f);
    EXPECT_LE(p.y, box.maxY() + 1e-3f);
  }
}

TEST_F(Nodes, BoundingBoxFollowsAnchorScaleAndQuarterTurns) {
  struct Case {
    Vec2 anchor;
    float sx, sy, rotation;
    Rect expected;  // for a 100 x 40 picture at (10, 20)
  };
  // The anchor is the point that lands on (10, 20), and scale and rotation work about it. Anchor
  // (1, 1) gives 10 - 100 = -90 and 20 - 40 = -20. At 90 degrees the width points down and the
  // height to the right, so x runs from 10 to 50 and y from -80 to 20. The last case is 50 x 20
  // about (10, 20), hence (-15, 10).
  const Case cases[] = {
      {{0, 0}, 1, 1, 0, {10, 20, 100, 40}},
      {{1, 1}, 1, 1, 0, {-90, -20, 100, 40}},
      {{0.5f, 0.5f}, 1, 1, 0, {-40, 0, 100, 40}},
      {{0, 0}, 2, 0.5f, 0, {10, 20, 200, 20}},
      {{0.5f, 0.5f}, -1, 1, 0, {-40, 0, 100, 40}},  // a mirrored picture keeps its box
      {{0, 0}, 1, 1, 90, {10, -80, 40, 100}},       // clockwise: it hangs below the anchor
      {{0, 0}, 1, 1, -90, {-30, 20, 40, 100}},
      {{0.5f, 0.5f}, 0.5f, 0.5f, 180, {-15, 10, 50, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "anchor " << c.anchor.x << "," << c.anchor.y << " scale "
                                    << c.sx << "x" << c.sy << " rotation " << c.rotation);
    auto s = Sprite::createWithTexture(picture(100, 40));
    s->setAnchorPoint(c.anchor);
    s->setPosition(10, 20);
    s->setScaleX(c.sx);
    s->setScaleY(c.sy);
    s->setRotation(c.rotation);
    expectRectNear(s->boundingBox(), c.expected);
  }
}

TEST_F(Nodes, LayersAreScaledAboutTheirCentre) {
  auto child = Node::create();
  layer->addChild(child);
  layer->setScale(0.5f);
  // The window is 540 x 960; its centre stays where it is.
  const Transform t = child->nodeToWorldTransform();
  // Half the size about (270, 480): the corner moves to 270 - 135 = 135 and 480 - 240 = 240, the
  // far corner to 405 and 720.
  const Vec2 origin = t.apply({0, 0});
  const Vec2 far = layer->nodeToWorldTransform().apply({540, 960});
  EXPECT_NEAR(origin.x, 135, 1e-3);
  EXPECT_NEAR(origin.y, 240, 1e-3);
  EXPECT_NEAR(far.x, 405, 1e-3);
  EXPECT_NEAR(far.y, 720, 1e-3);
  expectRectNear(layer->boundingBox(), {135, 240, 270, 480});
  // Unscaled, a layer is placed by its lower-left corner.
  layer->setScale(1);
  layer->setPosition(30, -40);
  expectRectNear(layer->boundingBox(), {30, -40, 540, 960});
}

TEST_F(Nodes, ChildByTagFindsTheFirstDirectChild) {
  auto first = Node::create(), second = Node::create(), grandchild = Node::create();
  first->setTag(7);
  layer->addChild(first);
  layer->addChild(second, 0, 7);
  second->addChild(grandchild, 0, 9);
  EXPECT_EQ(layer->getChildByTag(7), first.get());
  // The search does not go down into children's children: tag 9 is found only from its own parent.
  EXPECT_EQ(layer->getChildByTag(9), nullptr);
  EXPECT_EQ(second->getChildByTag(9), grandchild.get());
  EXPECT_EQ(layer->getChildByTag(Node::kNoTag + 100), nullptr);
  // Two children carry the tag and only the first is removed, so the second is found afterwards.
  layer->removeChildByTag(7);
  EXPECT_EQ(layer->getChildByTag(7), second.get());
}

TEST_F(Nodes, ChildrenKeepTheOrderOfAddingAtZOrderZero) {
  Ref<Node> kids[4] = {Node::create(), Node::create(), Node::create(), Node::create()};
  for (auto& k : kids) layer->addChild(k);
  ASSERT_EQ(layer->children().size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(layer->children()[i], kids[i]);
  // A higher z-order goes on top; equal ones stay in the order they came.
  kids[0]->setLocalZOrder(1);
  // Changing the z-order of a child already added sorts the list again: kids[0] goes from the
  // front to the back and kids[1] moves up.
  EXPECT_EQ(layer->children().back(), kids[0]);
  EXPECT_EQ(layer->children()[0], kids[1]);
}

TEST_F(Nodes, TextureSwitchChangesOnlyThePicture) {
  TextureCache& cache = SceneManager::instance().textureCache();
  auto s = Sprite::create("common/stop.png", Rect(10, 20, 30, 40));
  s->setAnchorPoint({0.2f, 0.7f});
  s->setPosition(12, 34);
  s->setScaleX(0.7f);
  s->setScaleY(0.6f);
  s->setRotation(15);
  s->setTag(5);
  s->setOpacity(99);
  layer->addChild(s);
  const Rect box = s->boundingBox();
  s->setTexture("common/back.png");
  EXPECT_EQ(s->texture(), cache.find("common/back.png"));
  // The part of the picture shown stays 30 x 40 and is not reset to the whole of the new picture.
  EXPECT_EQ(s->textureRect(), Rect(10, 20, 30, 40));
  EXPECT_EQ(s->contentSize(), Size(30, 40));
  EXPECT_EQ(s->anchorPoint(), Vec2(0.2f, 0.7f));
  EXPECT_EQ(s->position(), Vec2(12, 34));
  // Exact comparison works here because the values are stored and read back, not computed.
  EXPECT_EQ(s->scaleX(), 0.7f);
  EXPECT_EQ(s->scaleY(), 0.6f);
  EXPECT_EQ(s->rotation(), 15);
  EXPECT_EQ(s->tag(), 5);
  EXPECT_EQ(s->opacity(), 99);
  EXPECT_EQ(s->boundingBox(), box);
  Rect drawn;
  EXPECT_EQ(s->drawnTexture(drawn), cache.find("common/back.png"));
  EXPECT_EQ(drawn, Rect(10, 20, 30, 40));
}

// A node whose build fails after it has already started things on itself.
class FailingBuild : public Layer {
 public:
  // The counter belongs to the test and must outlive the node, whose destructor writes to it.
  FailingBuild(int* destroyed, bool fail) : destroyed_(destroyed), fail_(fail) {}
  ~FailingBuild() override { ++*destroyed_; }
  // Starts a child, two actions, a timer and key events before it reports the outcome, so a
  // failing build has something of each kind to clean up.
  bool init() override {
    if (!Layer::init()) return false;
    addChild(Node::create());
    runAction(RepeatForever::create(RotateBy::create(1, 10)));
    runAction(Sequence::create({Delay::create(0.1f), Call::create([] {})}));
    schedule(
        "tick", [](float) {}, 0.1f);
    setKeyEventsEnabled(true);
    return !fail_;
  }

 private:
  int* destroyed_;
  bool fail_;
};

TEST_F(Nodes, FactoryDestroysANodeWhoseBuildFailsAndReturnsNone) {
  int destroyed = 0;
  struct Plain : Node {
    explicit Plain(int* d) : d_(d) {}
    ~Plain() override { ++*d_; }
    bool init() override { return false; }
    int* d_;
  };
  EXPECT_EQ(createAndInit<Plain>(&destroyed), nullptr);
  EXPECT_EQ(destroyed, 1);

  SceneManager& sm = SceneManager::instance();
  // Listeners are compared with the number before, since others may already be registered; actions
  // and timers must be down to zero.
  const size_t listeners = sm.eventDispatcher().listenerCount();
  destroyed = 0;
  EXPECT_EQ(createAndInit<FailingBuild>(&destroyed, true), nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(sm.actionManager().totalActions(), 0u);
  EXPECT_EQ(sm.scheduler().timerCount(), 0u);
  EXPECT_EQ(sm.eventDispatcher().listenerCount(), listeners);
  step(30);  // nothing left behind points at the destroyed node
  // A key listener left behind would be called here on a node that no longer exists.
  keyBack();
}

TEST_F(Nodes, FactoryHandsOverOneReferenceAndTheLastOneReleases) {
  int destroyed = 0;
  {
    auto ok = createAndInit<FailingBuild>(&destroyed, false);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(destroyed, 0);
    root->addChild(ok);
    step(10);
    ok->removeFromParent();
    // Removal gives back the parent's reference, and neither the actions nor the timer hold one
    // after the steps, so the test's own is the last. It goes at the closing brace.
    EXPECT_EQ(ok->refCount(), 1);
  }
  EXPECT_EQ(destroyed, 1);

  int kids = 0;
  {
    auto parent = make<enginetest::CountedNode>(&kids);
    // Once added, the children are held by the parent alone, so releasing the parent at the brace
    // drops the last reference to each.
    parent->addChild(make<enginetest::CountedNode>(&kids));
    parent->addChild(make<enginetest::CountedNode>(&kids));
  }
  EXPECT_EQ(kids, 3);
}

}  // namespace
