// Pictures drawn from their folder's atlas: one texture that the index (atlas.txt, laid out at
// asset time) says where each picture lies in, put together from the pictures' own files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "tests/support/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A resource root of the test's own: common/back.png (70 x 70) and common/home.png
// (120 x 120) at 1x and 2x, each density with an index that holds both.
class Atlases : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    dir = fs::path(testing::TempDir()) / ("atlases-" + std::to_string(getpid()));
    const fs::path built(PARTYGAME_RES_DIR);
    for (const char* d : {"1x/common", "2x/common"}) fs::create_directories(dir / d);
    for (const char* f :
         {"1x/common/back.png", "2x/common/back.png", "1x/common/home.png", "2x/common/home.png"})
      fs::copy_file(built / f, dir / f);
    index(1, "atlas 200 124\npicture back.png 2 2 70 70\npicture home.png 76 2 120 120\nend 2\n");
    index(2,
          "atlas 392 244\npicture back.png 2 2 140 140\npicture home.png 146 2 240 240\nend 2\n");
    Resources::setRoot(dir.string());
  }
  void TearDown() override {
    EngineFixture::TearDown();
    Resources::setRoot(PARTYGAME_RES_DIR);
    fs::remove_all(dir);
  }
  void index(int density, const std::string& text) {
    std::ofstream(dir / (std::to_string(density) + "x/common/atlas.txt")) << text;
  }
  std::vector<testing_support::Event> logs() const { return events.ofType("log"); }
  // The two pictures, loaded at a density by a cache of the test's own, with no line said yet.
  void loadBoth(TextureCache& cache, int density, Ref<Texture>& back, Ref<Texture>& home) {
    cache.setDensity(density);
    events.clear();
    back = cache.addImage("common/back.png");
    home = cache.addImage("common/home.png");
  }

  fs::path dir;
};

// The RGBA pixel at (x, y) of a picture's pixels.
const uint8_t* at(const Texture& t, int x, int y) {
  return &t.pixels()[(size_t(y) * size_t(t.width()) + size_t(x)) * 4];
}

TEST_F(Atlases, APictureIsItselfAndIsDrawnFromItsAtlasPutTogetherFromThePictures) {
  for (int d : {1, 2}) {
    SCOPED_TRACE(std::to_string(d) + "x");
    TextureCache cache;
    Ref<Texture> back, home;
    loadBoth(cache, d, back, home);
    // What the game and the dumps see is the picture's own.
    EXPECT_EQ(back->name(), "common/back.png");
    EXPECT_EQ(back->size(), Size(70, 70));
    EXPECT_EQ(back->density(), d);
    ASSERT_NE(back->atlas(), nullptr);
    EXPECT_EQ(back->atlas(), home->atlas());
    EXPECT_EQ(back->atlasRect(), (PicturePiece{2, 2, 2 + 70 * d, 2 + 70 * d, false}));
    EXPECT_FALSE(back->piecesKnown());

    Texture& atlas = *back->atlas();
    ASSERT_TRUE(atlas.ensurePixels());
    // What each picture holds is read off the atlas once, for all of them.
    ASSERT_TRUE(back->adoptAtlasFacts());
    const std::vector<PicturePiece> pieces = back->pieces();
    const bool opaque = back->isOpaque();
    const PicturePiece core = back->opaqueCore();
    // Each picture's pixels in its place, its edges repeated two pixels outward.
    for (const Ref<Texture>& t : {back, home}) {
      ASSERT_TRUE(t->ensurePixels());
      const PicturePiece r = t->atlasRect();
      for (int y = 0; y < t->height(); ++y) {
        ASSERT_EQ(std::memcmp(at(atlas, r.x0, r.y0 + y), at(*t, 0, y), size_t(t->width()) * 4), 0)
            << t->name() << " row " << y;
        for (int out : {1, 2}) {
          EXPECT_EQ(std::memcmp(at(atlas, r.x0 - out, r.y0 + y), at(*t, 0, y), 4), 0);
          EXPECT_EQ(std::memcmp(at(atlas, r.x1 - 1 + out, r.y0 + y), at(*t, t->width() - 1, y), 4),
                    0);
        }
      }
      for (int out : {1, 2}) {
        EXPECT_EQ(std::memcmp(at(atlas, r.x0, r.y0 - out), at(*t, 0, 0), size_t(t->width()) * 4),
                  0);
        EXPECT_EQ(std::memcmp(at(atlas, r.x0, r.y1 - 1 + out), at(*t, 0, t->height() - 1),
                              size_t(t->width()) * 4),
                  0);
      }
    }
    // ... and is what its own pixels say.
    const Texture own("own", back->width(), back->height(), back->pixels(), false, d);
    EXPECT_EQ(pieces, own.pieces());
    EXPECT_EQ(opaque, own.isOpaque());
    EXPECT_EQ(core, own.opaqueCore());
    EXPECT_TRUE(logs().empty());
  }
}

TEST_F(Atlases, APlaceFilledAloneHoldsWhatTheAtlasPutTogetherWholeHoldsThere) {
  // A renderer may fill an atlas's copy a picture at a time (each as it arrives): each place,
  // its repeated edges with it, is what the whole atlas has there, and what its picture holds
  // is read off it.
  struct Filled {
    PicturePiece area;
    std::vector<uint8_t> pixels;
  };
  for (int d : {1, 2}) {
    SCOPED_TRACE(std::to_string(d) + "x");
    TextureCache cache;
    Ref<Texture> back, home;
    loadBoth(cache, d, back, home);
    Texture& atlas = *back->atlas();
    atlas.clearSlots();
    std::vector<Filled> alone;
    for (const Ref<Texture>& t : {home, back}) {
      const size_t slot = t->atlasSlot();
      EXPECT_FALSE(atlas.slotFilled(slot));
      Filled f;
      atlas.slotPixels(slot, f.pixels, f.area);
      EXPECT_TRUE(atlas.slotFilled(slot));
      EXPECT_TRUE(t->adoptAtlasFacts());
      const PicturePiece r = t->atlasRect();
      EXPECT_EQ(f.area, (PicturePiece{r.x0 - 2, r.y0 - 2, r.x1 + 2, r.y1 + 2, false}));
      alone.push_back(std::move(f));
    }
    ASSERT_TRUE(atlas.ensurePixels());
    for (const Filled& f : alone) {
      const size_t w = size_t(f.area.x1 - f.area.x0);
      for (int y = f.area.y0; y < f.area.y1; ++y)
        ASSERT_EQ(
            std::memcmp(at(atlas, f.area.x0, y), &f.pixels[size_t(y - f.area.y0) * w * 4], w * 4),
            0)
            << "row " << y;
    }
    ASSERT_TRUE(home->ensurePixels());
    const Texture own("own", home->width(), home->height(), home->pixels(), false, d);
    EXPECT_EQ(home->pieces(), own.pieces());
    EXPECT_EQ(home->opaqueCore(), own.opaqueCore());
    EXPECT_TRUE(logs().empty());
  }
}

TEST_F(Atlases, ADensityChangeMovesEveryPictureToTheNewDensitysAtlas) {
  TextureCache cache;
  cache.setDensity(1);
  const Ref<Texture> back = cache.addImage("common/back.png");
  const Ref<Texture> before(back->atlas());
  const uint64_t serial = back->serial();
  cache.setDensity(2);
  // The same picture, held where it was, now in the 2x atlas: drawn from its 2x pixels.
  EXPECT_EQ(cache.addImage("common/back.png").get(), back.get());
  EXPECT_EQ(back->density(), 2);
  EXPECT_NE(back->serial(), serial);
  ASSERT_NE(back->atlas(), nullptr);
  EXPECT_NE(back->atlas(), before.get());
  EXPECT_EQ(back->atlas()->width(), 392);
  EXPECT_EQ(back->atlasRect(), (PicturePiece{2, 2, 142, 142, false}));
  ASSERT_TRUE(back->atlas()->ensurePixels());
}

TEST_F(Atlases, ADamagedIndexIsSaidOnceAndItsPicturesAreDrawnAlone) {
  const char* damaged[] = {
      "no index here",
      "atlas 200 124\npicture back.png 2 2 70 70\n",              // cut short
      "atlas 200 124\npicture back.png 2 2 70 70\nend 2\n",       // a count that is not
      "atlas 200 124\npicture back.png 150 2 70 70\nend 1\n",     // outside the atlas
      "atlas 0 124\npicture back.png 2 2 70 70\nend 1\n",         // of no size
      "atlas 200 124\npicture back.png 2 2 seventy 70\nend 1\n",  // not a number
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    index(1, text);
    TextureCache cache;
    cache.setDensity(1);
    events.clear();
    const Ref<Texture> back = cache.addImage("common/back.png");
    cache.addImage("common/home.png");
    EXPECT_EQ(back->atlas(), nullptr);
    EXPECT_FALSE(back->isPlaceholder());
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].a.find("common/atlas.txt: cannot be read"), std::string::npos)
        << logs()[0].a;
  }
}

TEST_F(Atlases, APictureOfAnotherSizeThanItsIndexSaysIsDrawnAlone) {
  index(1, "atlas 200 124\npicture back.png 2 2 60 60\npicture home.png 76 2 120 120\nend 2\n");
  TextureCache cache;
  cache.setDensity(1);
  events.clear();
  const Ref<Texture> back = cache.addImage("common/back.png");
  EXPECT_EQ(back->atlas(), nullptr);
  EXPECT_EQ(back->size(), Size(70, 70));
  EXPECT_NE(cache.addImage("common/home.png")->atlas(), nullptr);
  ASSERT_EQ(logs().size(), 1u);
  EXPECT_NE(logs()[0].a.find("common/back.png: not the size its atlas says"), std::string::npos);
}

TEST_F(Atlases, APictureThatArrivesAfterItsAtlasWasPutTogetherIsDrawnFromItWhole) {
  // home.png is not there yet (the page still brings it in, or brings it again) when back.png
  // is first drawn: its place in the atlas stays clear, and only its own load says so.
  const fs::path home = dir / "1x/common/home.png", away = dir / "home.png.away";
  fs::rename(home, away);
  TextureCache cache;
  cache.setDensity(1);
  events.clear();
  const Ref<Texture> back = cache.addImage("common/back.png");
  ASSERT_NE(back->atlas(), nullptr);
  Texture& atlas = *back->atlas();
  ASSERT_TRUE(atlas.ensurePixels());
  EXPECT_TRUE(logs().empty());
  // It arrives and is loaded: the atlas is put together again, with it in its place.
  fs::rename(away, home);
  const Ref<Texture> loaded = cache.addImage("common/home.png");
  ASSERT_EQ(loaded->atlas(), &atlas);
  EXPECT_FALSE(loaded->piecesKnown());
  ASSERT_TRUE(atlas.ensurePixels());
  ASSERT_TRUE(loaded->adoptAtlasFacts());
  ASSERT_TRUE(loaded->ensurePixels());
  const PicturePiece r = loaded->atlasRect();
  for (int y = 0; y < loaded->height(); ++y)
    ASSERT_EQ(
        std::memcmp(at(atlas, r.x0, r.y0 + y), at(*loaded, 0, y), size_t(loaded->width()) * 4), 0)
        << "row " << y;
  const Texture own("own", loaded->width(), loaded->height(), loaded->pixels(), false, 1);
  EXPECT_EQ(loaded->pieces(), own.pieces());
  EXPECT_TRUE(logs().empty());
}

TEST_F(Atlases, APictureAnotherFoldersAtlasHoldsTooHasAPlaceThereWhicheverIsReadFirst) {
  // guest/ lays out common/back.png beside its own picture (a copy of home.png).
  fs::create_directories(dir / "1x/guest");
  fs::copy_file(dir / "1x/common/home.png", dir / "1x/guest/mark.png");
  std::ofstream(dir / "1x/guest/atlas.txt") << "atlas 200 124\n"
                                               "picture mark.png 2 2 120 120\n"
                                               "picture common/back.png 126 2 70 70\n"
                                               "end 2\n";
  for (const bool guestFirst : {true, false}) {
    SCOPED_TRACE(guestFirst ? "guest/ read first" : "common/back.png loaded first");
    TextureCache cache;
    cache.setDensity(1);
    events.clear();
    Ref<Texture> mark, back;
    if (guestFirst) mark = cache.addImage("guest/mark.png");
    back = cache.addImage("common/back.png");
    if (!guestFirst) mark = cache.addImage("guest/mark.png");
    ASSERT_EQ(back->atlasPlaces(), 2u);
    // Its own folder's place first, then the guest's, where its own file is put.
    EXPECT_EQ(back->atlas(0), cache.addImage("common/home.png")->atlas());
    Texture& guest = *back->atlas(1);
    EXPECT_EQ(&guest, mark->atlas());
    EXPECT_EQ(back->atlasRect(1), (PicturePiece{126, 2, 196, 72, false}));
    ASSERT_TRUE(guest.ensurePixels());
    ASSERT_TRUE(back->adoptAtlasFacts());
    ASSERT_TRUE(back->ensurePixels());
    for (int y = 0; y < back->height(); ++y)
      ASSERT_EQ(std::memcmp(at(guest, 126, 2 + y), at(*back, 0, y), size_t(back->width()) * 4), 0)
          << "row " << y;
    EXPECT_TRUE(logs().empty());
  }
  // At a density whose guest/ has no index, the picture has its own folder's place alone.
  TextureCache cache;
  cache.setDensity(1);
  const Ref<Texture> mark = cache.addImage("guest/mark.png");
  const Ref<Texture> back = cache.addImage("common/back.png");
  cache.setDensity(2);
  EXPECT_EQ(back->atlasPlaces(), 1u);
  EXPECT_EQ(back->atlas()->width(), 392);
}

// A platform's decoded pixels (the browser's, decoded as the files arrive) are taken in place
// of decoding the files, by a picture alone and by each place of an atlas; where the
// platform has none, or hands over pixels of another size, the file is decoded as ever.
std::vector<std::string> gAsked;
bool decodedElsewhere(const std::string& file, int width, int height, std::vector<uint8_t>& rgba) {
  gAsked.push_back(file);
  if (file == "1x/common/home.png") {
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], "\x0a\x14\x1e\x28", 4);
    return true;
  }
  if (file == "1x/common/back.png") {
    rgba.assign(4, 0);  // not its size
    return true;
  }
  return false;
}

TEST_F(Atlases, ThePlatformsDecodedPixelsAreTakenInPlaceOfTheFilesWhereItHasThem) {
  struct Restore {
    ~Restore() { Texture::setDecodedSource(nullptr); }
  } restore;
  Texture::setDecodedSource(&decodedElsewhere);
  gAsked.clear();
  TextureCache cache;
  cache.setDensity(1);
  events.clear();
  const Ref<Texture> back = cache.addImage("common/back.png");
  const Ref<Texture> home = cache.addImage("common/home.png");
  ASSERT_NE(back->atlas(), nullptr);
  Texture& atlas = *back->atlas();
  ASSERT_TRUE(atlas.ensurePixels());
  EXPECT_EQ(gAsked, (std::vector<std::string>{"1x/common/back.png", "1x/common/home.png"}));
  // back.png's pixels were not its size: its own file's, decoded here, with one line.
  std::vector<uint8_t> bytes, file;
  int w = 0, h = 0;
  ASSERT_EQ(Resources::readFile("1x/common/back.png", bytes, kMaxPictureFileBytes),
            Resources::Read::Ok);
  ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), w, h, file));
  const Texture decoded("back", w, h, file, false, 1);
  const PicturePiece b = back->atlasRect();
  for (int y = 0; y < h; ++y)
    ASSERT_EQ(std::memcmp(at(atlas, b.x0, b.y0 + y), at(decoded, 0, y), size_t(w) * 4), 0)
        << "row " << y;
  ASSERT_EQ(logs().size(), 1u);
  EXPECT_NE(logs()[0].a.find("1x/common/back.png"), std::string::npos) << logs()[0].a;
  // home.png's are the platform's, in its place and alone.
  const PicturePiece r = home->atlasRect();
  const uint8_t colour[4] = {10, 20, 30, 40};
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) ASSERT_EQ(std::memcmp(at(atlas, x, y), colour, 4), 0);
  ASSERT_TRUE(home->adoptAtlasFacts());
  EXPECT_TRUE(home->isFlat());
  ASSERT_TRUE(home->ensurePixels());
  EXPECT_EQ(std::memcmp(at(*home, 7, 9), colour, 4), 0);
  // Without a source, the file.
  Texture::setDecodedSource(nullptr);
  home->unload();
  ASSERT_TRUE(home->ensurePixels());
  EXPECT_NE(std::memcmp(at(*home, 60, 60), colour, 4), 0);
}

}  // namespace
