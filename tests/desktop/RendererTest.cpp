// The renderer's parts that need no GPU: how a frame's lists become draw calls, where the
// design area lands in a window and how a window point maps back, and the banner strip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/DrawList.h"
#include "engine/Texture.h"
#include "engine/render/FrameBatcher.h"
#include "engine/render/Letterbox.h"
#ifdef DESKTOP_HAVE_PLATFORM
#include "engine/platform/desktop/DesktopAudio.h"
#include "engine/render/AdBanner.h"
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
  // a is opaque, b is not.
  const Ref<Texture> a = texture("a"), b = texture("b", 128);
  DrawList scene, overlay;
  addQuads(scene, a.get(), 3);
  addQuads(scene, b.get(), 2);
  addQuads(scene, nullptr, 1);
  addQuads(overlay, nullptr, 4);  // meets the scene's last batch: both plain
  addQuads(overlay, a.get(), 1);
  addQuads(overlay, a.get(), 1, 100);  // the same picture faded: blended, so a call of its own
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
                                                {10, 10, 1, Fill::kPicture, false},
                                                {10, 11, 1, Fill::kTintedPicture, true}};
  ASSERT_EQ(batcher.draws().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(batcher.draws()[i].texture, want[i].texture) << i;
    EXPECT_EQ(batcher.draws()[i].firstQuad, want[i].firstQuad) << i;
    EXPECT_EQ(batcher.draws()[i].quadCount, want[i].quadCount) << i;
    EXPECT_EQ(batcher.draws()[i].fill, want[i].fill) << i;
    EXPECT_EQ(batcher.draws()[i].blend, want[i].blend) << i;
  }

  // The reference: every call blended and tinted, one a run of a picture.
  batcher.clear();
  batcher.append(scene, names, FrameBatcher::Shortcuts::kNone);
  batcher.append(overlay, names, FrameBatcher::Shortcuts::kNone);
  ASSERT_EQ(batcher.draws().size(), want.size() - 1);
  for (const FrameBatcher::Draw& d : batcher.draws()) {
    EXPECT_EQ(d.fill, Fill::kTintedPicture);
    EXPECT_TRUE(d.blend);
  }
}

// A 200 x 200 picture: clear but for a 160 x 160 square in its middle, opaque but for its
// outer four pixels, which are half clear.
Ref<Texture> square() {
  std::vector<uint8_t> px(200 * 200 * 4, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      const float d = std::max(std::abs(x + 0.5f - 100), std::abs(y + 0.5f - 100));
      uint8_t* p = &px[size_t(y * 200 + x) * 4];
      p[0] = 200, p[1] = 100, p[2] = 50;
      p[3] = d < 76 ? 255 : d < 80 ? 128 : 0;
    }
  }
  return make<Texture>("square", 200, 200, std::move(px), false);
}

// Which of the batcher's quads hold a point, and whether those blend.
struct Cover {
  int count = 0;
  uint32_t texture = 0;
  bool blend = false;
};
Cover coverAt(const FrameBatcher& batcher, float x, float y, uint32_t texture) {
  Cover c;
  for (const FrameBatcher::Draw& d : batcher.draws()) {
    if (d.texture != texture) continue;
    for (uint32_t q = d.firstQuad; q < d.firstQuad + d.quadCount; ++q) {
      const DrawVertex* v = &batcher.vertices()[size_t(q) * 4];
      const float x0 = std::min(v[0].x, v[3].x), x1 = std::max(v[0].x, v[3].x);
      const float y0 = std::min(v[0].y, v[3].y), y1 = std::max(v[0].y, v[3].y);
      if (x < x0 || x >= x1 || y < y0 || y >= y1) continue;
      ++c.count;
      c.texture = d.texture;
      c.blend = d.blend;
    }
  }
  return c;
}

TEST(FrameBatcher, APictureIsDrawnWhereItShowsAndWhatItHidesIsCutAway) {
  using Shortcuts = FrameBatcher::Shortcuts;
  // An opaque 200 x 200 background, and the square over it (its opaque middle well over the
  // size worth drawing on its own), then the square again at part opacity and turned a
  // little, off to the side.
  const Ref<Texture> back = texture("back"), round = square();
  DrawList list;
  list.addQuad(back.get(), Transform(), {200, 200}, {0, 0, 4, 4}, 255);
  list.addQuad(round.get(), Transform(), {200, 200}, {0, 0, 200, 200}, 255);
  Transform faded;
  faded.tx = 300;
  list.addQuad(round.get(), faded, {200, 200}, {0, 0, 200, 200}, 128);
  Transform turned;
  turned.a = turned.d = std::cos(0.3f);
  turned.b = std::sin(0.3f);
  turned.c = -turned.b;
  turned.tx = 600;
  list.addQuad(round.get(), turned, {200, 200}, {0, 0, 200, 200}, 255);
  Names names;
  FrameBatcher batcher;
  batcher.append(list, names, Shortcuts::kAll);
  const uint32_t backName = names(back.get()), roundName = names(round.get());

  // Points across the background and the square: in the picture's clear margin only the
  // background; in its opaque middle only the square, unblended; on its edge both, the
  // square blended over the background; each drawn once where it is drawn at all.
  struct Case {
    float x, y;
    bool background, disc, discBlends;
  } cases[] = {
      {5, 5, true, false, false},      // the picture's clear corner
      {100, 100, false, true, false},  // the square's middle
      {100, 30, false, true, false},   // towards its lower edge, still opaque
      {150, 150, false, true, false},  // towards its corner
      {100, 22, true, true, true},     // its half clear edge
      {178, 100, true, true, true},    // the same on the right
      {100, 15, true, false, false},   // below it, beyond the margin
      {195, 100, true, false, false},  // right of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    const Cover b = coverAt(batcher, c.x, c.y, backName);
    const Cover d = coverAt(batcher, c.x, c.y, roundName);
    EXPECT_EQ(b.count, c.background ? 1 : 0);
    EXPECT_EQ(d.count, c.disc ? 1 : 0);
    if (c.disc) {
      EXPECT_EQ(d.blend, c.discBlends);
    }
    if (c.background) {
      EXPECT_FALSE(b.blend);
    }
  }
  // At part opacity the square is cut to what shows, all blended: nothing in its corner, its
  // middle blended.
  EXPECT_EQ(coverAt(batcher, 305, 5, roundName).count, 0);
  const Cover middle = coverAt(batcher, 400, 100, roundName);
  EXPECT_EQ(middle.count, 1);
  EXPECT_TRUE(middle.blend);
  // Turned, it is drawn whole: one quad of four corners off the axes.
  size_t turnedQuads = 0;
  for (size_t q = 0; q < batcher.quadCount(); ++q)
    turnedQuads += batcher.vertices()[q * 4].x >= 550 ? 1 : 0;
  EXPECT_EQ(turnedQuads, 1u);

  // Without those shortcuts every quad is drawn whole.
  batcher.clear();
  batcher.append(list, names, Shortcuts::kExact);
  EXPECT_EQ(batcher.quadCount(), 4u);
  EXPECT_EQ(coverAt(batcher, 100, 100, backName).count, 1);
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
      // A phone's canvas and the design made from it, whose height was rounded up: the
      // picture fills the width (1081.4 pixels would leave a column of surround).
      {{540, 1198}, 1082, 2399, {0, 0, 1082, 2399, {}}},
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
