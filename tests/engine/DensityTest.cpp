// Pictures at several densities: which density a screen takes, the design size every
// density shows, the fallback to the nearest density, what is read and decoded, and when the
// density and the pictures' copies change.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/DrawList.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "tests/support/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr unsigned k1 = 1, k2 = 2, k3 = 4;  // the bits of densities 1, 2 and 3

TEST(DensityChoice, FollowsTheContentScaleOrTheNearestDensityPresent) {
  struct Case {
    float scale;
    unsigned present;
    int density;
  };
  const Case cases[] = {
      {1.0f, k1 | k2 | k3, 1},
      {1.25f, k1 | k2 | k3, 1},
      {1.26f, k1 | k2 | k3, 2},
      {2.0f, k1 | k2 | k3, 2},
      {2.5f, k1 | k2 | k3, 2},
      {2.51f, k1 | k2 | k3, 3},
      {15.2f, k1 | k2 | k3, 3},
      {0.01f, k1 | k2 | k3, 1},
      {NAN, k1 | k2 | k3, 1},
      {1.0f, k2 | k3, 2},
      {1.0f, k3, 3},
      {3.0f, k1 | k2, 2},
      {3.0f, k1, 1},
      {2.0f, k1, 1},
      {2.0f, k1 | k3, 3},
      {2.0f, 0, 2},
      {3.0f, 0, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(densityForScale(c.scale, c.present), c.density)
        << "scale " << c.scale << ", present " << c.present;
}

// A resource root of the test's own, made of the game's pictures:
//   common/back.png   at 1x and 2x
//   common/home.png   at 1x only
//   common/again.png  at 2x, and garbage at 1x
//   common/start.png  at 2x only
//   common/stop.png   (one flat colour) at 1x, and garbage at 2x
class Densities : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    dir = fs::path(testing::TempDir()) / ("densities-" + std::to_string(getpid()));
    const fs::path built(PARTYGAME_RES_DIR);
    for (const char* d : {"1x/common", "2x/common"}) fs::create_directories(dir / d);
    for (const char* f : {"1x/common/back.png", "2x/common/back.png", "1x/common/home.png",
                          "2x/common/again.png", "2x/common/start.png", "1x/common/stop.png"})
      fs::copy_file(built / f, dir / f);
    std::ofstream(dir / "1x/common/again.png") << "no picture here";
    std::ofstream(dir / "2x/common/stop.png") << "no picture here";
    Resources::setRoot(dir.string());
  }
  void TearDown() override {
    SceneManager::instance().forceDensity(0);
    SceneManager::instance().setScreenPixels(Size());
    EngineFixture::TearDown();
    Resources::setRoot(PARTYGAME_RES_DIR);
    fs::remove_all(dir);
  }
  std::vector<testing_support::Event> logs() const { return events.ofType("log"); }

  fs::path dir;
};

TEST_F(Densities, APictureMeasuresItsDesignSizeAtEveryDensity) {
  for (int d : {1, 2}) {
    SCOPED_TRACE(std::to_string(d) + "x");
    TextureCache cache;
    cache.setDensity(d);
    const Ref<Texture> t = cache.addImage("common/back.png");
    EXPECT_FALSE(t->isPlaceholder());
    EXPECT_EQ(t->density(), d);
    EXPECT_EQ(t->width(), 70 * d);
    EXPECT_EQ(t->size(), Size(70, 70));
    ASSERT_TRUE(t->ensurePixels());
    EXPECT_EQ(t->pixels().size(), size_t(70 * d) * size_t(70 * d) * 4);

    const auto whole = Sprite::createWithTexture(t);
    EXPECT_EQ(whole->contentSize(), Size(70, 70));
    EXPECT_EQ(whole->textureRect().size, Size(70, 70));
    // A rectangle given in design pixels samples the same part of the picture at any density.
    const auto left = Sprite::createWithTexture(t, Rect(0, 0, 35, 70));
    EXPECT_EQ(left->contentSize(), Size(35, 70));
    DrawList list;
    appendNode(list, *left, Transform(), 255);
    ASSERT_EQ(list.quadCount(), 1u);
    EXPECT_FLOAT_EQ(list.vertices()[0].u, 0.0f);
    EXPECT_FLOAT_EQ(list.vertices()[1].u, 0.5f);
    EXPECT_FLOAT_EQ(list.vertices()[2].v, 0.0f);
    EXPECT_FLOAT_EQ(list.vertices()[0].v, 1.0f);
  }
}

TEST_F(Densities, AMissingPictureComesFromTheNearestDensityWithOneLogLine) {
  TextureCache cache;
  cache.setDensity(2);
  events.clear();
  const Ref<Texture> home = cache.addImage("common/home.png");
  EXPECT_FALSE(home->isPlaceholder());
  EXPECT_EQ(home->density(), 1);
  EXPECT_EQ(home->width(), 120);
  EXPECT_EQ(home->size(), Size(120, 120));
  EXPECT_TRUE(home->ensurePixels());
  cache.addImage("common/home.png");
  ASSERT_EQ(logs().size(), 1u);
  EXPECT_NE(logs()[0].a.find("common/home.png: not made at 2x, drawn from 1x"), std::string::npos)
      << logs()[0].a;

  // Missing at every density: the one line says so, and no fallback is announced.
  events.clear();
  EXPECT_TRUE(cache.addImage("common/none.png")->isPlaceholder());
  ASSERT_EQ(logs().size(), 1u);
  EXPECT_NE(logs()[0].a.find("common/none.png: missing"), std::string::npos) << logs()[0].a;

  // From 3x (not made at all here) the nearest density that has the picture is 2x.
  TextureCache at3;
  at3.setDensity(3);
  events.clear();
  EXPECT_EQ(at3.addImage("common/back.png")->density(), 2);
  ASSERT_EQ(logs().size(), 1u);
  EXPECT_NE(logs()[0].a.find("not made at 3x, drawn from 2x"), std::string::npos);
}

TEST_F(Densities, APictureMadeOnlyAtAHigherDensityComesFromTheNearestOneThatHasIt) {
  TextureCache cache;
  cache.setDensity(1);
  events.clear();
  const Ref<Texture> start = cache.addImage("common/start.png");
  EXPECT_FALSE(start->isPlaceholder());
  EXPECT_EQ(start->density(), 2);
  EXPECT_TRUE(start->ensurePixels());
  ASSERT_EQ(logs().size(), 1u);
  EXPECT_NE(logs()[0].a.find("common/start.png: not made at 1x, drawn from 2x"), std::string::npos)
      << logs()[0].a;
  // Back at 2x it is the picture's own density, and nothing is said.
  events.clear();
  cache.setDensity(2);
  EXPECT_EQ(start->density(), 2);
  EXPECT_EQ(logs().size(), 1u) << "only the density change itself";
}

TEST_F(Densities, APictureReloadedAsAPlaceholderForgetsWhatItsOldPixelsHeld) {
  TextureCache cache;
  cache.setDensity(1);
  const Ref<Texture> stop = cache.addImage("common/stop.png");
  ASSERT_TRUE(stop->ensurePixels());
  ASSERT_TRUE(stop->isFlat()) << "the curtain is one colour";
  ASSERT_TRUE(stop->isOpaque());
  // At 2x the file is there but cannot be decoded: the placeholder, which is not flat.
  cache.setDensity(2);
  ASSERT_TRUE(stop->isPlaceholder());
  EXPECT_FALSE(stop->isFlat()) << "drawn as the old flat colour, not the checkerboard";
  EXPECT_FALSE(stop->isOpaque());
  EXPECT_FALSE(stop->piecesKnown());
  ASSERT_TRUE(stop->ensurePixels());
  EXPECT_FALSE(stop->isFlat());
  // A flat picture drawn through a draw list is one colour and no picture; the placeholder
  // must be drawn as its picture.
  auto sprite = Sprite::createWithTexture(stop);
  stop->releasePixels();
  DrawList list;
  appendNode(list, *sprite, Transform(), 255);
  ASSERT_EQ(list.batches().size(), 1u);
  EXPECT_EQ(list.batches()[0].texture, stop.get());
}

TEST_F(Densities, OnlyTheChosenDensityIsReadAndDecoded) {
  TextureCache at2;
  at2.setDensity(2);
  events.clear();
  const Ref<Texture> again = at2.addImage("common/again.png");
  EXPECT_FALSE(again->isPlaceholder()) << "the 1x file is garbage, but 2x never reads it";
  EXPECT_TRUE(again->ensurePixels());
  EXPECT_EQ(logs().size(), 0u);

  TextureCache at1;
  at1.setDensity(1);
  events.clear();
  EXPECT_TRUE(at1.addImage("common/again.png")->isPlaceholder());
  EXPECT_EQ(logs().size(), 1u);

  // Until something draws a picture, only its size is known.
  const Ref<Texture> back = at2.addImage("common/back.png");
  EXPECT_TRUE(back->pixels().empty());
  EXPECT_EQ(back->residentBytes(), 0u);
  // Where nothing draws, a picture never decodes.
  TextureCache headless;
  headless.setKeepPixels(false);
  headless.setDensity(2);
  EXPECT_FALSE(headless.addImage("common/back.png")->ensurePixels());
}

std::vector<uint32_t> gReleased;
void recordRelease(Texture& t) {
  gReleased.push_back(t.gpuHandle);
}

TEST_F(Densities, TheScreenChoosesAndAChangeTakesEffectAtTheNextSceneChange) {
  SceneManager& sm = SceneManager::instance();
  // A 1080 x 1920 screen over the 540-wide design: 2 screen pixels per design pixel.
  EXPECT_FLOAT_EQ(sm.contentScale(), 2.0f);
  EXPECT_EQ(sm.wantedDensity(), 2);
  sm.setScreenPixels({540, 960});
  EXPECT_EQ(sm.wantedDensity(), 1);
  sm.setScreenPixels({1440, 2560});
  EXPECT_EQ(sm.wantedDensity(), 2) << "3x is not there; 2x is the nearest";
  // A window of another shape: the design area fits into it, letterboxed.
  sm.setScreenPixels({2000, 1000});
  EXPECT_FLOAT_EQ(sm.contentScale(), 1000.0f / 960.0f);
  sm.forceDensity(2);
  EXPECT_EQ(sm.wantedDensity(), 2);
  sm.forceDensity(0);

  sm.setScreenPixels({540, 960});
  auto first = Scene::create();
  auto sprite = Sprite::create("common/back.png");
  first->addChild(sprite);
  run(first);
  Texture* back = sprite->texture();
  EXPECT_EQ(back->density(), 1);
  EXPECT_EQ(sm.textureCache().density(), 1);

  Texture::setReleaseHook(&recordRelease);
  gReleased.clear();
  back->gpuHandle = 5;  // as if a renderer had uploaded it
  sm.setScreenPixels({1080, 1920});
  step(3);
  EXPECT_EQ(back->density(), 1) << "a screen keeps its pictures' density";

  auto second = Scene::create();
  second->addChild(Sprite::create("common/back.png"));
  second->addChild(Sprite::create("common/home.png"));
  sm.replaceScene(second);
  step();
  // The same picture, reloaded in place at 2x: whoever holds it sees the same design size.
  EXPECT_EQ(sm.textureCache().density(), 2);
  EXPECT_EQ(sprite->texture(), back);
  EXPECT_EQ(back->density(), 2);
  EXPECT_EQ(back->width(), 140);
  EXPECT_EQ(sprite->contentSize(), Size(70, 70));
  EXPECT_EQ(gReleased, std::vector<uint32_t>{5}) << "the 1x GPU copy goes";
  EXPECT_EQ(back->gpuHandle, 0u);
  Texture::setReleaseHook(nullptr);
}

TEST_F(Densities, FromTheMiddleOfAFadeNoPictureKeepsItsCopies) {
  SceneManager& sm = SceneManager::instance();
  sm.textureCache().setKeepPixels(true);
  auto first = Scene::create();
  auto back = Sprite::create("common/back.png");
  first->addChild(back);
  run(first);
  ASSERT_TRUE(back->texture()->ensurePixels());  // as a renderer does when it draws it
  const size_t shown = sm.textureCache().residentBytes();
  EXPECT_EQ(shown, size_t(140) * 140 * 4);

  auto second = Scene::create();
  auto home = Sprite::create("common/home.png");
  second->addChild(home);
  sm.replaceScene(second, 1.0f);
  step();
  EXPECT_TRUE(sm.showsOutgoing());
  EXPECT_EQ(sm.textureCache().residentBytes(), shown)
      << "the incoming scene's picture is not decoded before it is drawn";
  while (sm.showsOutgoing()) step();
  EXPECT_TRUE(sm.inTransition());
  EXPECT_EQ(sm.textureCache().residentBytes(), 0u);
  EXPECT_FALSE(back->texture()->isPlaceholder());
  ASSERT_TRUE(home->texture()->ensurePixels()) << "what is drawn next decodes again";
  EXPECT_EQ(sm.textureCache().residentBytes(), size_t(120) * 120 * 4);
}

}  // namespace
