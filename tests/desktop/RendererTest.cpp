// The renderer's parts that need no GPU: how a frame's lists become draw calls, where the
// design area lands in a window and how a window point maps back, and the banner strip.

#include <gtest/gtest.h>

#include "engine/DrawList.h"
#include "engine/Texture.h"
#include "engine/platform/gles2/FrameBatcher.h"
#include "engine/platform/gles2/Letterbox.h"
#ifdef DESKTOP_HAVE_PLATFORM
#include "engine/platform/desktop/AdBanner.h"
#include "engine/platform/desktop/DesktopAudio.h"
#endif

using namespace engine;

namespace {

// A 4 x 4 picture of two colours (so not drawn as a plain colour) with the given alpha.
Ref<Texture> texture(const char* name, uint8_t alpha = 255) {
  std::vector<uint8_t> px(64, 200);
  px[0] = 100;
  for (size_t i = 3; i < px.size(); i += 4) px[i] = alpha;
  return make<Texture>(name, 4, 4, std::move(px), false);
}

// Names the textures as the renderer would: 1 for a plain colour, 10 + index otherwise.
struct Names {
  std::vector<const Texture*> known;
  uint32_t operator()(const Texture* t) {
    if (!t) return 1;
    for (size_t i = 0; i < known.size(); ++i)
      if (known[i] == t) return uint32_t(10 + i);
    known.push_back(t);
    return uint32_t(10 + known.size() - 1);
  }
};

void addQuads(DrawList& list, const Texture* t, int count, uint8_t opacity = 255) {
  for (int i = 0; i < count; ++i) {
    if (t)
      list.addQuad(t, Transform(), {4, 4}, {0, 0, 4, 4}, opacity);
    else
      list.addSolid({float(i), 0, 1, 1}, {1, 2, 3, 255});
  }
}

TEST(FrameBatcher, ListsFollowOneAnotherAndMergeWhereTheyMeetOnOnePicture) {
  using Fill = FrameBatcher::Fill;
  // a is opaque, b is not; the quads are not culled (the lists are not).
  const Ref<Texture> a = texture("a"), b = texture("b", 128);
  DrawList scene, overlay;
  addQuads(scene, a.get(), 3);
  addQuads(scene, b.get(), 2);
  addQuads(scene, nullptr, 1);
  addQuads(overlay, nullptr, 4);  // meets the scene's last batch: both plain
  addQuads(overlay, a.get(), 1);
  addQuads(overlay, a.get(), 1, 100);  // the same picture faded: one call, blended and tinted
  FrameBatcher batcher;
  Names names;
  batcher.append(scene, names);
  batcher.append(overlay, names);
  ASSERT_EQ(batcher.quadCount(), 12u);
  ASSERT_EQ(batcher.vertices().size(), 48u);
  // The overlay's vertices come after the scene's, unchanged.
  EXPECT_EQ(batcher.vertices()[24].r, 1);
  EXPECT_EQ(batcher.vertices()[24].x, 0.0f);
  const std::vector<FrameBatcher::Draw> want = {{10, 0, 3, Fill::kPicture, false},
                                                {11, 3, 2, Fill::kPicture, true},
                                                {1, 5, 5, Fill::kColour, false},
                                                {10, 10, 2, Fill::kTintedPicture, true}};
  ASSERT_EQ(batcher.draws().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(batcher.draws()[i].texture, want[i].texture) << i;
    EXPECT_EQ(batcher.draws()[i].firstQuad, want[i].firstQuad) << i;
    EXPECT_EQ(batcher.draws()[i].quadCount, want[i].quadCount) << i;
    EXPECT_EQ(batcher.draws()[i].fill, want[i].fill) << i;
    EXPECT_EQ(batcher.draws()[i].blend, want[i].blend) << i;
  }

  // The reference: every call blended and tinted, the same calls otherwise.
  batcher.clear();
  batcher.append(scene, names, false);
  batcher.append(overlay, names, false);
  ASSERT_EQ(batcher.draws().size(), want.size());
  for (const FrameBatcher::Draw& d : batcher.draws()) {
    EXPECT_EQ(d.fill, Fill::kTintedPicture);
    EXPECT_TRUE(d.blend);
  }
}

TEST(FrameBatcher, ABatchBeyondSixteenBitIndicesIsSplitAndAFrameAgainAllocatesNothing) {
  const Ref<Texture> a = texture("a");
  const uint32_t max = FrameBatcher::kMaxQuadsPerDraw;
  DrawList list;
  addQuads(list, a.get(), int(max * 2 + 5));
  FrameBatcher batcher;
  Names names;
  batcher.append(list, names);
  ASSERT_EQ(batcher.draws().size(), 3u);
  EXPECT_EQ(batcher.draws()[0].quadCount, max);
  EXPECT_EQ(batcher.draws()[1].firstQuad, max);
  EXPECT_EQ(batcher.draws()[1].quadCount, max);
  EXPECT_EQ(batcher.draws()[2].firstQuad, 2 * max);
  EXPECT_EQ(batcher.draws()[2].quadCount, 5u);

  // A second list that would extend a full call starts a new one.
  DrawList more;
  addQuads(more, a.get(), int(max));
  batcher.clear();
  batcher.append(list, names);
  batcher.append(more, names);
  ASSERT_EQ(batcher.draws().size(), 4u);
  EXPECT_EQ(batcher.draws()[2].quadCount, 5u + (max - 5));
  EXPECT_EQ(batcher.draws()[3].quadCount, 5u);

  // The same frame again reuses the storage it grew to.
  const DrawVertex* vertices = batcher.vertices().data();
  const FrameBatcher::Draw* draws = batcher.draws().data();
  batcher.clear();
  batcher.append(list, names);
  batcher.append(more, names);
  EXPECT_EQ(batcher.vertices().data(), vertices);
  EXPECT_EQ(batcher.draws().data(), draws);
}

TEST(Letterbox, KeepsTheDesignShapeCentredWithBarsOnTheSpareSides) {
  struct Case {
    Size design;
    int w, h;
    Letterbox want;  // x, y, width, height
  } cases[] = {
      {{540, 960}, 540, 960, {0, 0, 540, 960, {}}},      // exact
      {{540, 960}, 1080, 1920, {0, 0, 1080, 1920, {}}},  // twice, on a dense display
      {{540, 960}, 800, 600, {231, 0, 338, 600, {}}},    // wide: bars left and right
      {{540, 960}, 540, 1200, {0, 120, 540, 960, {}}},   // tall: bars above and below
      {{540, 720}, 540, 960, {0, 120, 540, 720, {}}},    // a tablet's design in a phone window
      {{540, 960}, 0, 0, {0, 0, 0, 0, {}}},              // minimised to nothing
  };
  for (const Case& c : cases) {
    const Letterbox box = Letterbox::fit(c.design, c.w, c.h);
    EXPECT_EQ(box.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(box.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(box.width, c.want.width) << c.w << "x" << c.h;
    EXPECT_EQ(box.height, c.want.height) << c.w << "x" << c.h;
  }
}

TEST(Letterbox, MapsWindowPixelsToDesignPixelsFromTheBottomLeft) {
  const Letterbox box = Letterbox::fit({540, 960}, 800, 600);
  struct Case {
    float px, py;
    Vec2 want;
    bool inside;
  } cases[] = {
      {231, 0, {0, 960}, true},  // top-left corner of the picture
      {231 + 338, 600, {540, 0}, false},
      {400, 300, {(400 - 231) * 540.0f / 338, 480}, true},
      {100, 300, {(100 - 231) * 540.0f / 338, 480}, false},  // on the left bar
  };
  for (const Case& c : cases) {
    const Vec2 d = box.toDesign(c.px, c.py);
    EXPECT_NEAR(d.x, c.want.x, 1e-3) << c.px << "," << c.py;
    EXPECT_NEAR(d.y, c.want.y, 1e-3) << c.px << "," << c.py;
    EXPECT_EQ(box.contains(c.px, c.py), c.inside) << c.px << "," << c.py;
  }
}

#ifdef DESKTOP_HAVE_PLATFORM
TEST(AdBanner, TheStripIsTheBannersSizeAtTheBottomCentreWithItsLettersInside) {
  for (float width : {540.0f, 600.0f}) {
    DrawList strip;
    AdBanner::build(strip, {width, 960});
    ASSERT_GT(strip.quadCount(), 2u);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const DrawVertex& v : strip.vertices()) {
      x0 = std::min(x0, v.x);
      x1 = std::max(x1, v.x);
      y0 = std::min(y0, v.y);
      y1 = std::max(y1, v.y);
    }
    EXPECT_FLOAT_EQ(x0, (width - AdBanner::kWidth) / 2) << width;
    EXPECT_FLOAT_EQ(x1, (width + AdBanner::kWidth) / 2) << width;
    EXPECT_FLOAT_EQ(y0, 0) << width;
    EXPECT_FLOAT_EQ(y1, AdBanner::kHeight) << width;
    // Plain quads only, all in one draw call.
    ASSERT_EQ(strip.batches().size(), 1u);
    EXPECT_EQ(strip.batches()[0].texture, nullptr);
  }
}

TEST(DesktopAudio, PanKeepsTheNearSideFullAndLowersTheFarSide) {
  struct Case {
    float pan;
    int left, right;
  } cases[] = {{0, 255, 255},    {-1, 255, 0}, {1, 0, 255},
               {0.5f, 128, 255}, {-3, 255, 0}, {std::numeric_limits<float>::quiet_NaN(), 255, 255}};
  for (const Case& c : cases) {
    int left = -1, right = -1;
    DesktopAudio::panLevels(c.pan, left, right);
    EXPECT_EQ(left, c.left) << c.pan;
    EXPECT_EQ(right, c.right) << c.pan;
  }
}
#endif

}  // namespace
