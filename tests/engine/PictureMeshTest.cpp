// Cutting a picture into pieces that drawing may leave out, draw opaque or blend, checked on
// the pixels themselves: synthetic pictures with the shapes that matter, then every picture
// the game ships, and the pieces a texture keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/PictureMesh.h"
#include "engine/Resources.h"
#include "engine/Texture.h"
#include "tests/support/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Ranges are half-open, as in the pieces themselves: {0, 0, 40, 30, true} reads "[0,40)x[0,30)
// opaque".
std::string describe(const PicturePiece& p) {
  return "[" + std::to_string(p.x0) + "," + std::to_string(p.x1) + ")x[" + std::to_string(p.y0) +
         "," + std::to_string(p.y1) + ")" + (p.opaque ? " opaque" : "");
}

// The first way in which the pieces fail a picture, or "" when they hold:
//  - they are non-empty, inside the picture and do not overlap;
//  - every pixel with alpha > 0, grown by one pixel on each side, is covered;
//  - an opaque piece's pixels, grown by one pixel on each side, all have alpha 255.
std::string violation(const uint8_t* rgba, int w, int h, const std::vector<PicturePiece>& pieces) {
  // Reads the fourth byte of a pixel in tightly packed RGBA rows. It does not check the
  // coordinates, so the loops below clamp theirs to the picture.
  const auto alpha = [&](int x, int y) {
    return rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3];
  };
  std::vector<uint8_t> covered(size_t(w) * size_t(h));
  for (const PicturePiece& p : pieces) {
    // This has to come first: the loops after it index the coverage array with the piece's own
    // coordinates.
    if (p.x0 < 0 || p.y0 < 0 || p.x1 > w || p.y1 > h || p.x0 >= p.x1 || p.y0 >= p.y1)
      return describe(p) + " is empty or outside the picture";
    // The increment yields the old count, so a pixel that an earlier piece has marked is reported
    // as an overlap.
    for (int y = p.y0; y < p.y1; ++y)
      for (int x = p.x0; x < p.x1; ++x)
        if (covered[size_t(y) * size_t(w) + size_t(x)]++)
          return describe(p) + " overlaps another piece at " + std::to_string(x) + "," +
                 std::to_string(y);
    if (!p.opaque) continue;
    // Drawing with smoothing mixes in neighbouring pixels, so the ring around an opaque piece
    // counts as well. At the picture's edge there is no neighbour: for a piece from 0 to 40 in a
    // picture 40 wide, only columns 0 to 39 are looked at.
    for (int y = std::max(0, p.y0 - 1); y < std::min(h, p.y1 + 1); ++y)
      for (int x = std::max(0, p.x0 - 1); x < std::min(w, p.x1 + 1); ++x)
        if (alpha(x, y) != 255)
          return describe(p) + " is sampled from pixel " + std::to_string(x) + "," +
                 std::to_string(y) + " of alpha " + std::to_string(alpha(x, y));
  }
  // Runs after all pieces have been marked, because a pixel and its neighbours may be covered by
  // different pieces.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (alpha(x, y) == 0) continue;
      // The upper bound is exclusive, so y + 2 takes in the row y + 1; with the columns, that
      // makes up to nine pixels around each visible one.
      for (int ny = std::max(0, y - 1); ny < std::min(h, y + 2); ++ny)
        for (int nx = std::max(0, x - 1); nx < std::min(w, x + 2); ++nx)
          if (!covered[size_t(ny) * size_t(w) + size_t(nx)])
            return "pixel " + std::to_string(nx) + "," + std::to_string(ny) +
                   " samples content at " + std::to_string(x) + "," + std::to_string(y) +
                   " but no piece covers it";
    }
  // A fully transparent picture with no pieces also ends here, since it has nothing to cover.
  return "";
}

// Alpha comes from the given function, clamped so that a value out of range does not wrap round.
// The colours merely vary with the position.
std::vector<uint8_t> paint(int w, int h, const std::function<int(int, int)>& alpha) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = uint8_t(x * 7);
      p[1] = uint8_t(y * 3);
      p[2] = 90;
      p[3] = uint8_t(std::clamp(alpha(x, y), 0, 255));
    }
  return px;
}

// Alpha of an antialiased disc: 255 inside, 0 outside, a ramp over the pixel its edge crosses.
int disc(int x, int y, float cx, float cy, float r) {
  // Distance is measured from the pixel's centre, hence the half. A centre exactly on the edge
  // gets 0.5 * 255, rounded to 128; half a pixel further in it is 255, half a pixel further out 0.
  const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
  return int(std::lround(std::clamp(r - d + 0.5f, 0.0f, 1.0f) * 255.0f));
}

// Alpha of a rectangle whose border fades out over `soft` pixels, in a transparent margin.
int softRect(int x, int y, int w, int h, int margin, int soft) {
  // How many pixels lie between this one and the nearest edge inside the margin, negative in the
  // margin itself. With soft = 4 the border steps through 51, 102, 153 and 204, and the fifth
  // pixel is 255.
  const int inset = std::min({x - margin, y - margin, w - 1 - margin - x, h - 1 - margin - y});
  if (inset < 0) return 0;
  return inset >= soft ? 255 : 255 * (inset + 1) / (soft + 1);
}

int count(const std::vector<PicturePiece>& pieces, bool opaque) {
  return int(std::count_if(pieces.begin(), pieces.end(),
                           [&](const PicturePiece& p) { return p.opaque == opaque; }));
}

TEST(PictureMesh, PiecesLeaveOutOnlyWhatSamplesTransparentAndDrawOpaqueOnlyWhatSamplesOpaque) {
  struct Case {
    const char* name;
    int w, h;
    std::function<int(int, int)> alpha;
    // The rules in violation() say nothing about how many pieces there are; these bounds catch a
    // cut that splinters the picture.
    int minPieces, maxPieces;
    int opaquePieces;  // -1: any number
  };
  // Some counts follow from the one-pixel ring. A lone opaque pixel gives no opaque piece because
  // its neighbours are transparent, while a 1x1 opaque picture has no neighbours and gives one.
  // Alpha 254 is not opaque. In the fading column only the top pixel is 255 and the next is
  // already 253, so it is blended as a whole.
  const Case cases[] = {
      {"fully opaque", 40, 30, [](int, int) { return 255; }, 1, 1, 1},
      {"fully transparent", 40, 30, [](int, int) { return 0; }, 0, 0, 0},
      {"opaque but one transparent corner", 200, 300,
       [](int x, int y) { return x == 0 && y == 0 ? 0 : 255; }, 2, 3, -1},
      {"antialiased disc", 100, 100, [](int x, int y) { return disc(x, y, 50, 50, 45); }, 3, 16,
       -1},
      {"disc off centre, cut by the edges", 90, 70,
       [](int x, int y) { return disc(x, y, 80, 10, 40); }, 1, 12, -1},
      {"ring around a transparent hole", 100, 100,
       [](int x, int y) { return disc(x, y, 50, 50, 45) - disc(x, y, 50, 50, 20); }, 3, 20, -1},
      {"two blobs side by side", 120, 40,
       [](int x, int y) { return std::max(disc(x, y, 20, 20, 15), disc(x, y, 100, 20, 15)); }, 1, 6,
       -1},
      {"a single opaque pixel", 20, 20, [](int x, int y) { return x == 7 && y == 9 ? 255 : 0; }, 1,
       1, 0},
      {"soft-edged rectangle", 120, 90, [](int x, int y) { return softRect(x, y, 120, 90, 10, 4); },
       3, 5, 1},
      {"alpha 254 everywhere", 50, 70, [](int, int) { return 254; }, 1, 1, 0},
      {"1x1 opaque", 1, 1, [](int, int) { return 255; }, 1, 1, 1},
      {"1x1 half transparent", 1, 1, [](int, int) { return 128; }, 1, 1, 0},
      {"1x1 transparent", 1, 1, [](int, int) { return 0; }, 0, 0, 0},
      {"1 wide, fading down", 1, 100, [](int, int y) { return 255 - y * 2; }, 1, 1, 0},
      {"1 tall, opaque middle", 100, 1, [](int x, int) { return x >= 10 && x < 90 ? 255 : 0; }, 3,
       3, 1},
  };
  std::vector<PicturePiece> pieces{{1, 2, 3, 4, true}};  // left over, to be cleared
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> px = paint(c.w, c.h, c.alpha);
    meshPicture(px.data(), c.w, c.h, pieces);
    EXPECT_EQ(violation(px.data(), c.w, c.h, pieces), "");
    EXPECT_GE(int(pieces.size()), c.minPieces);
    EXPECT_LE(int(pieces.size()), c.maxPieces);
    if (c.opaquePieces >= 0) {
      EXPECT_EQ(count(pieces, true), c.opaquePieces);
    }
  }
}

TEST(PictureMesh, WholeAndEmptyPicturesAndSeparatePartsGiveTheExpectedPieces) {
  std::vector<PicturePiece> pieces;
  const auto opaque = paint(40, 30, [](int, int) { return 255; });
  meshPicture(opaque.data(), 40, 30, pieces);
  EXPECT_EQ(pieces, (std::vector<PicturePiece>{{0, 0, 40, 30, true}}));

  const auto dot = paint(20, 20, [](int x, int y) { return x == 7 && y == 9 ? 255 : 0; });
  meshPicture(dot.data(), 20, 20, pieces);
  // The pixel (7, 9) grown by one on each side spans x 6 to 8 and y 8 to 10; the ends of a piece
  // are exclusive.
  EXPECT_EQ(pieces, (std::vector<PicturePiece>{{6, 8, 9, 11, false}}));

  const auto line = paint(100, 1, [](int x, int) { return x >= 10 && x < 90 ? 255 : 0; });
  meshPicture(line.data(), 100, 1, pieces);
  // Columns 10 to 89 are opaque. Grown by one, the content covers 9 to 90; shrunk by one, the part
  // that samples only opaque pixels is 11 to 88. The blended pieces fill the two columns between
  // at each end.
  EXPECT_EQ(pieces, (std::vector<PicturePiece>{
                        {9, 0, 11, 1, false}, {11, 0, 89, 1, true}, {89, 0, 91, 1, false}}));

  // The opaque middle reaches the rows next to the soft border, and the sides share its rows.
  const auto rect = paint(120, 90, [](int x, int y) { return softRect(x, y, 120, 90, 10, 4); });
  meshPicture(rect.data(), 120, 90, pieces);
  const auto middle =
      std::find_if(pieces.begin(), pieces.end(), [](const PicturePiece& p) { return p.opaque; });
  // The iterator is dereferenced next, so the test must stop if no opaque piece was found.
  ASSERT_NE(middle, pieces.end());
  // Alpha reaches 255 in columns 14 to 105. One pixel further in on both sides leaves 15 to 104,
  // which is 90 columns.
  EXPECT_EQ(middle->x0, 15);
  EXPECT_EQ(middle->x1, 105);
  // At most 60 rows can be opaque, 15 to 74; at least half of them must be in this one piece.
  EXPECT_GE((middle->x1 - middle->x0) * (middle->y1 - middle->y0), 90 * 30);

  // Two blobs one above the other, far apart: nothing is drawn between them.
  const auto blobs = paint(40, 200, [](int x, int y) {
    return std::max(disc(x, y, 20, 20, 15), disc(x, y, 20, 180, 15));
  });
  meshPicture(blobs.data(), 40, 200, pieces);
  EXPECT_EQ(violation(blobs.data(), 40, 200, pieces), "");
  // The upper blob's content ends at row 34 and the lower one's starts at row 165, so with the
  // ring the pieces need rows up to 35 and from 164. The limits leave four rows of slack on each
  // side.
  for (const PicturePiece& p : pieces)
    EXPECT_TRUE(p.y1 <= 40 || p.y0 >= 160) << describe(p) << " is drawn between the blobs";
}

// Every picture the game ships, at each density it is built at.
TEST(PictureMesh, EveryPictureOfTheGameIsCutSafely) {
  int checked = 0;
  for (const char* density : {"1x", "2x"}) {
    const fs::path dir = fs::path(PARTYGAME_RES_DIR) / density;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.path().extension() != ".png") continue;
      std::vector<uint8_t> bytes, px;
      ASSERT_EQ(Resources::readFile(entry.path().string(), bytes, kMaxPictureFileBytes),
                Resources::Read::Ok)
          << entry.path();
      int w = 0, h = 0;
      ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), w, h, px)) << entry.path();
      std::vector<PicturePiece> pieces;
      meshPicture(px.data(), w, h, pieces);
      EXPECT_EQ(violation(px.data(), w, h, pieces), "") << entry.path();
      const PicturePiece core = largestOpaque(pieces);
      if (core.x1 > core.x0) {
        EXPECT_EQ(violation(px.data(), w, h, {core}).find("is sampled"), std::string::npos)
            << entry.path() << " " << describe(core);
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// The largest opaque rectangle is opaque by the same rule as an opaque piece, and reaches
// across bands: a disc's is near the square inscribed in it, not one band tall.
TEST(PictureMesh, TheLargestOpaqueRectangleIsOpaqueAndSpansBands) {
  // Sets the flag itself, because violation() looks at alpha only for pieces marked opaque. An
  // empty rectangle passes, and complaints about coverage are ignored, since one rectangle need
  // not cover the picture.
  const auto opaqueRule = [](const std::vector<uint8_t>& px, int w, int h, PicturePiece core) {
    core.opaque = true;
    if (core.x1 <= core.x0) return std::string();
    return violation(px.data(), w, h, {core}).find("is sampled") == std::string::npos
               ? std::string()
               : describe(core) + " samples a pixel that is not opaque";
  };
  // The square inscribed in a disc of radius 90 has sides of about 127, so 90 leaves room for a
  // coarser answer. For the soft-edged rectangle, 90 x 60 is the most the one-pixel ring allows,
  // so there the whole middle must be found.
  struct Case {
    const char* name;
    int w, h;
    std::function<int(int, int)> alpha;
    int minWidth, minHeight;  // 0: none
  } cases[] = {
      {"antialiased disc", 200, 200, [](int x, int y) { return disc(x, y, 100, 100, 90); }, 90, 90},
      {"soft-edged rectangle", 120, 90, [](int x, int y) { return softRect(x, y, 120, 90, 10, 4); },
       90, 60},
      {"ring around a hole", 100, 100,
       [](int x, int y) { return disc(x, y, 50, 50, 45) - disc(x, y, 50, 50, 20); }, 1, 1},
      {"alpha 254 everywhere", 50, 70, [](int, int) { return 254; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> px = paint(c.w, c.h, c.alpha);
    std::vector<PicturePiece> pieces;
    meshPicture(px.data(), c.w, c.h, pieces);
    const PicturePiece core = largestOpaque(pieces);
    EXPECT_EQ(opaqueRule(px, c.w, c.h, core), "");
    EXPECT_GE(core.x1 - core.x0, c.minWidth) << describe(core);
    EXPECT_GE(core.y1 - core.y0, c.minHeight) << describe(core);
    // A minimum of 0 means that no opaque rectangle may be found at all, not that any size will
    // do.
    if (c.minWidth == 0) {
      EXPECT_EQ(core.x1 - core.x0, 0) << describe(core);
    }
  }
}

class TexturePieces : public testing_support::EngineFixture {};

TEST_F(TexturePieces, AreKeptWhenThePixelsGoAndForgottenAtAnotherDensity) {
  // A cache of its own lets the test switch densities without touching the one the SceneManager
  // shares.
  TextureCache cache;
  cache.setDensity(1);
  const Ref<Texture> back = cache.addImage("common/back.png");
  EXPECT_FALSE(back->piecesKnown()) << "not decoded yet";
  // Decoding also cuts the picture, so the pieces are known as soon as the pixels are there.
  ASSERT_TRUE(back->ensurePixels());
  ASSERT_TRUE(back->piecesKnown());
  EXPECT_EQ(violation(back->pixels().data(), 70, 70, back->pieces()), "");
  // A copy, to compare with after the pixels have been taken and to show that the pieces were kept
  // unchanged.
  const std::vector<PicturePiece> at1 = back->pieces();
  EXPECT_FALSE(at1.empty());
  (void)back->takePixels();
  EXPECT_TRUE(back->piecesKnown());
  EXPECT_EQ(back->pieces(), at1);

  // The test keeps holding the same texture object; the change of density reaches it through the
  // cache and makes it drop its pieces.
  cache.setDensity(2);
  EXPECT_FALSE(back->piecesKnown()) << "the 1x pieces do not fit the 2x pixels";
  EXPECT_TRUE(back->pieces().empty());
  ASSERT_TRUE(back->ensurePixels());
  ASSERT_TRUE(back->piecesKnown());
  // At density 2 the 70 x 70 picture has 140 x 140 pixels, and the pieces are checked against
  // those.
  EXPECT_EQ(violation(back->pixels().data(), 140, 140, back->pieces()), "");
  // The furthest right edge of all pieces: pieces still measured in 1x pixels could not go beyond
  // 70.
  const int right =
      std::max_element(back->pieces().begin(), back->pieces().end(),
                       [](const PicturePiece& a, const PicturePiece& b) { return a.x1 < b.x1; })
          ->x1;
  EXPECT_GT(right, 70) << "the pieces are in the 2x pixels";

  // Pixels given at once are cut at once; an opaque picture is one opaque piece.
  const auto given = make<Texture>("given.png", 3, 2, std::vector<uint8_t>(3 * 2 * 4, 255), false);
  // No call to ensurePixels is needed here: the 3 x 2 pixels came with the constructor, all 255
  // and therefore opaque.
  ASSERT_TRUE(given->piecesKnown());
  EXPECT_EQ(given->pieces(), (std::vector<PicturePiece>{{0, 0, 3, 2, true}}));
}

}  // namespace
