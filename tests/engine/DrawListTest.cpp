#include <gtest/gtest.h>

#include <cmath>

#include "engine/Actions.h"
#include "engine/DrawList.h"
#include "engine/ImageButton.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "tests/engine/Helpers.h"

using namespace engine;
using enginetest::picture;

namespace {

class Drawing : public enginetest::RunningScene {
 protected:
  // A 10 x 10 sprite with its lower-left corner at (x, 0), so each quad can be told by x.
  Ref<Sprite> square(const Ref<Texture>& t, float x, Node* parent) {
    auto s = Sprite::createWithTexture(t, Rect(0, 0, 10, 10));
    s->setAnchorPoint({0, 0});
    s->setPosition(x, 0);
    parent->addChild(s);
    return s;
  }
  // Left edge (window x) of each quad, in the order drawn.
  std::vector<float> quadXs() const {
    std::vector<float> xs;
    for (size_t q = 0; q < list.quadCount(); ++q) xs.push_back(list.vertices()[q * 4].x);
    return xs;
  }
  const DrawVertex& corner(size_t quad, int which) const {
    return list.vertices()[quad * 4 + which];
  }
  DrawList list;
};

TEST_F(Drawing, QuadsComeInDrawingOrderAndBatchByTexture) {
  auto t1 = picture(10, 10, "one.png"), t2 = picture(10, 10, "two.png");
  square(t1, 10, layer.get());
  square(t1, 20, layer.get());
  square(t2, 30, layer.get());
  auto d = square(t2, 40, layer.get());
  square(t1, 50, layer.get());
  auto hidden = square(t1, 60, layer.get());
  hidden->setVisible(false);
  square(t1, 70, hidden.get());  // hidden with its parent
  buildDrawList(list);
  EXPECT_EQ(quadXs(), (std::vector<float>{10, 20, 30, 40, 50}));
  ASSERT_EQ(list.batches().size(), 3u);
  EXPECT_EQ(list.batches()[0].texture, t1.get());
  EXPECT_EQ(list.batches()[0].firstQuad, 0u);
  EXPECT_EQ(list.batches()[0].quadCount, 2u);
  EXPECT_EQ(list.batches()[1].texture, t2.get());
  EXPECT_EQ(list.batches()[1].firstQuad, 2u);
  EXPECT_EQ(list.batches()[1].quadCount, 2u);
  EXPECT_EQ(list.batches()[2].texture, t1.get());
  EXPECT_EQ(list.batches()[2].firstQuad, 4u);
  EXPECT_EQ(list.batches()[2].quadCount, 1u);

  // Children below zero come under their parent, the others over it, each in adding order.
  square(t2, 5, d.get())->setLocalZOrder(-1);  // at window x 45
  square(t2, 6, d.get());                      // at window x 46
  buildDrawList(list);
  EXPECT_EQ(quadXs(), (std::vector<float>{10, 20, 30, 45, 40, 46, 50}));
}

TEST_F(Drawing, QuadCornersAndPictureRectangle) {
  // A rectangle (10, 20, 30, 40) of a 100 x 80 picture, drawn at (100, 200) and doubled.
  auto s = Sprite::createWithTexture(picture(100, 80), Rect(10, 20, 30, 40));
  s->setAnchorPoint({0, 0});
  s->setPosition(100, 200);
  s->setScale(2);
  layer->addChild(s);
  buildDrawList(list);
  ASSERT_EQ(list.quadCount(), 1u);
  const DrawVertex &bl = corner(0, 0), &tr = corner(0, 3);
  EXPECT_FLOAT_EQ(bl.x, 100);
  EXPECT_FLOAT_EQ(bl.y, 200);
  EXPECT_FLOAT_EQ(tr.x, 160);
  EXPECT_FLOAT_EQ(tr.y, 280);
  // Picture rows run from the top: the bottom of the quad shows the lower edge of the rect.
  EXPECT_FLOAT_EQ(bl.u, 0.1f);
  EXPECT_FLOAT_EQ(bl.v, 0.75f);
  EXPECT_FLOAT_EQ(tr.u, 0.4f);
  EXPECT_FLOAT_EQ(tr.v, 0.25f);
}

TEST_F(Drawing, MenuOpacityCascadesToItsButtons) {
  auto b = ImageButton::create("common/back.png", "common/back_2.png", [](Node*) {});
  auto m = Menu::create({b});
  m->setAnchorPoint({0, 0});
  m->setPosition(0, 0);
  layer->addChild(m);
  // A plain node does not pass its opacity on.
  auto plain = Node::create();
  plain->setOpacity(100);
  layer->addChild(plain);
  auto child = Sprite::createWithTexture(picture(10, 10));
  plain->addChild(child);

  struct Case {
    int menu, button;
    int alpha;  // -1: not drawn
  };
  for (Case c : {Case{255, 255, 255}, Case{100, 255, 100}, Case{100, 128, 50}, Case{0, 255, -1}}) {
    SCOPED_TRACE(testing::Message() << "menu " << c.menu << " button " << c.button);
    m->setOpacity(uint8_t(c.menu));
    b->setOpacity(uint8_t(c.button));
    buildDrawList(list);
    ASSERT_EQ(list.quadCount(), c.alpha < 0 ? 1u : 2u);
    if (c.alpha >= 0) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(int(corner(0, k).a), c.alpha);
    }
    EXPECT_EQ(int(corner(list.quadCount() - 1, 0).a), 255);  // the plain node's child
  }

  // The again and home buttons' entrance: a fade-in of their menu over 1 s.
  b->setOpacity(255);
  m->setOpacity(0);
  m->runAction(FadeIn::create(1));
  step(30);
  buildDrawList(list);
  EXPECT_EQ(int(corner(0, 0).a), 127);
  step(30);
  buildDrawList(list);
  EXPECT_EQ(int(corner(0, 0).a), 255);
}

TEST_F(Drawing, FadeShowsTheOldSceneThenTheNewOneUnderABlackVeil) {
  auto tOld = picture(10, 10, "old.png"), tNew = picture(10, 10, "new.png");
  square(tOld, 0, layer.get());
  auto next = Scene::create();
  auto nextLayer = Layer::create();
  next->addChild(nextLayer);
  square(tNew, 0, nextLayer.get());
  SceneManager::instance().replaceScene(next, 1.0f);
  struct Case {
    int frame;
    const Texture* shown;
    int veil;  // alpha of the black veil, -1: none
  };
  // The veil darkens over the first half second and clears over the second.
  const Case cases[] = {{2, tOld.get(), 17},   {16, tOld.get(), 136}, {28, tOld.get(), 238},
                        {32, tNew.get(), 238}, {44, tNew.get(), 136}, {58, tNew.get(), 17},
                        {60, tNew.get(), -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    step(c.frame - frames);
    buildDrawList(list);
    ASSERT_EQ(list.quadCount(), c.veil < 0 ? 1u : 2u);
    EXPECT_EQ(list.batches()[0].texture, c.shown);
    if (c.veil < 0) continue;
    EXPECT_EQ(list.batches().back().texture, nullptr);
    const DrawVertex &bl = corner(1, 0), &tr = corner(1, 3);
    EXPECT_EQ(bl.x, 0);
    EXPECT_EQ(bl.y, 0);
    EXPECT_EQ(tr.x, 540);
    EXPECT_EQ(tr.y, 960);
    EXPECT_EQ(int(bl.r) + bl.g + bl.b, 0);
    EXPECT_EQ(int(bl.a), c.veil);
  }
}

}  // namespace
