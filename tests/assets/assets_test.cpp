// Checks the built pictures and sounds the game loads: every file is there at every density,
// every picture has the design size its scene's layout assumes times the density (and the
// few pixel facts the scenes rely on), and
// every sound is a well-formed, audible file of a plausible length. Also checks that soundgen
// refuses a broken recipe instead of guessing.
//
//   assets_test --res=DIR --densities=1,2,3 --soundgen=PATH [gtest flags]
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/SoundFormat.h"

namespace fs = std::filesystem;

namespace {

fs::path gRes;
fs::path gSoundgen;
// The densities the build makes (--densities).
std::vector<int> gDensities;
bool built(int density) {
  return std::find(gDensities.begin(), gDensities.end(), density) != gDensities.end();
}

fs::path picture(int density, const std::string& rel) {
  return gRes / (std::to_string(density) + "x") / rel;
}

std::vector<unsigned char> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t be32(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         b[3];
}

// True when the four bytes at pos spell tag (chunk and header ids).
bool tagAt(const std::vector<unsigned char>& b, std::size_t pos, const char (&tag)[5]) {
  return pos + 4 <= b.size() && std::equal(tag, tag + 4, b.begin() + static_cast<long>(pos));
}

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Picture {
  const char* path;
  int width;
  int height;
};

// The sizes the scenes were laid out for; a different size shifts or rescales what the
// player sees, so these are exact.
const Picture kPictures[] = {
    {"main/main.png", 636, 1412},
    {"main/title.png", 480, 170},
    {"main/game.png", 480, 170},
    {"main/start_1.png", 260, 100},
    {"main/start_2.png", 260, 100},
    {"game/background.png", 622, 1380},
    {"game/egg_1.png", 240, 300},
    {"game/egg_2.png", 240, 300},
    {"game/radish_1.png", 240, 300},
    {"game/radish_2.png", 240, 300},
    {"game/dog_1.png", 240, 300},
    {"game/dog_2.png", 240, 300},
    {"game/balloon_1.png", 240, 300},
    {"game/balloon_2.png", 240, 300},
    {"common/stop.png", 540, 1200},
    {"common/back.png", 70, 70},
    {"common/back_2.png", 70, 70},
    {"common/ready.png", 500, 180},
    {"common/start.png", 500, 180},
    {"common/gameover.png", 520, 420},
    {"common/again.png", 120, 120},
    {"common/again_2.png", 120, 120},
    {"common/home.png", 120, 120},
    {"common/home_2.png", 120, 120},
    {"number/background.png", 660, 600},
    {"number/background_2.png", 660, 600},
    {"number/background_3.png", 660, 600},
    {"number/background_4.png", 660, 600},
    {"number/plus.png", 90, 90},
    {"number/plus_2.png", 90, 90},
    {"number/minus.png", 90, 90},
    {"number/minus_2.png", 90, 90},
    {"number/ok_4.png", 150, 80},
    {"number/ok_3.png", 150, 80},
    {"number/cancel_2.png", 150, 80},
    {"number/cancel_1.png", 150, 80},
    {"radish/sky.png", 1816, 400},
    {"radish/sky_3.png", 1816, 400},
    {"radish/sun.png", 160, 160},
    {"radish/background.png", 636, 1412},
    {"radish/cut.png", 100, 140},
    {"radish/whole.png", 100, 140},
    {"radish/fish.png", 100, 140},
    {"egg/background.png", 636, 1412},
    {"egg/egg_1.png", 120, 150},
    {"egg/egg_2.png", 120, 150},
    {"egg/egg_3.png", 120, 150},
    {"egg/egg_4.png", 120, 150},
    {"egg/bird_1.png", 100, 90},
    {"egg/bird_2.png", 100, 90},
    {"egg/bird_3.png", 150, 135},
    {"egg/bird_4.png", 150, 135},
    {"egg/eggfail.png", 120, 100},
    {"dog/dogbackground.png", 636, 1412},
    {"dog/housebody.png", 500, 420},
    {"dog/doghead.png", 200, 180},
    {"dog/doghead_2.png", 200, 180},
    {"dog/nose.png", 60, 45},
    {"dog/nose_2.png", 60, 45},
    {"dog/star.png", 60, 60},
    {"dog/bone_1.png", 120, 50},
    {"dog/bone_2.png", 120, 50},
    {"dog/bone_3.png", 120, 50},
    {"dog/cat.png", 140, 300},
    {"balloon/bg_2.png", 636, 1412},
    {"balloon/balloon_1.png", 150, 190},
    {"balloon/balloon_2.png", 150, 190},
    {"balloon/balloon_3.png", 150, 190},
    {"balloon/balloon_4.png", 150, 190},
    {"balloon/balloon_5.png", 150, 190},
    {"balloon/balloon_pop_1.png", 150, 190},
    {"balloon/balloon_pop_2.png", 150, 190},
    {"balloon/balloon_pop_3.png", 150, 190},
    {"balloon/balloon_pop_4.png", 150, 190},
    {"balloon/balloon_pop_5.png", 150, 190},
    {"balloon/doll_1.png", 150, 190},
    {"balloon/doll_2.png", 150, 190},
    {"balloon/trash.png", 150, 190},
    {"balloon/banana_2.png", 150, 190},
    {"balloon/dart.png", 40, 160},
};

struct PngSize {
  int width;
  int height;
};

std::optional<PngSize> pngSize(const std::vector<unsigned char>& b) {
  static constexpr std::array<unsigned char, 8> kSig{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() < 24 || !std::equal(kSig.begin(), kSig.end(), b.begin())) return std::nullopt;
  if (!tagAt(b, 12, "IHDR")) return std::nullopt;
  return PngSize{static_cast<int>(be32(&b[16])), static_cast<int>(be32(&b[20]))};
}

// One item per call, so a fatal check on one file still lets the rest be reported.
void checkPicture(const Picture& p, int density) {
  SCOPED_TRACE(std::to_string(density) + "x/" + p.path);
  const auto bytes = readFile(picture(density, p.path));
  ASSERT_FALSE(bytes.empty()) << "missing or empty";
  const auto size = pngSize(bytes);
  ASSERT_TRUE(size) << "not a PNG";
  EXPECT_EQ(size->width, p.width * density);
  EXPECT_EQ(size->height, p.height * density);
}

TEST(Pictures, EveryPictureExistsAtItsLayoutSizeAtEveryDensity) {
  for (int d : gDensities)
    for (const Picture& p : kPictures) checkPicture(p, d);
}

TEST(Pictures, AllTwentyOneCountPicturesExist) {
  std::vector<std::string> names;
  for (int n = 0; n <= 20; ++n) names.push_back("number/number_" + std::to_string(n) + ".png");
  for (int d : gDensities) {
    for (const std::string& name : names) checkPicture({name.c_str(), 90, 90}, d);
    EXPECT_FALSE(fs::exists(picture(d, "number/number_21.png"))) << "no count above 20 exists";
  }
}

// Decoded RGBA pixels of a built picture.
struct Pixels {
  int width = 0;
  int height = 0;
  std::unique_ptr<unsigned char, decltype(&stbi_image_free)> data{nullptr, &stbi_image_free};
  const unsigned char* at(int x, int y) const { return data.get() + 4 * (y * width + x); }
};

Pixels decode(int density, const char* rel) {
  Pixels p;
  int channels = 0;
  p.data.reset(stbi_load(picture(density, rel).c_str(), &p.width, &p.height, &channels, 4));
  return p;
}

// What the scenes rely on beyond the size, at every density: the skies wrap seamlessly as
// they scroll, the radish field lets the sky show through its top, the curtain is one flat
// colour, and the other backgrounds are opaque.
class PixelFacts : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Densities, PixelFacts, testing::Values(1, 2, 3));

TEST_P(PixelFacts, SkiesRepeatEvery1815DesignPixelsAndTheFieldTopIsClear) {
  const int d = GetParam();
  if (!built(d)) GTEST_SKIP() << d << "x is not built";
  for (const char* sky : {"radish/sky.png", "radish/sky_3.png"}) {
    SCOPED_TRACE(sky);
    const Pixels p = decode(d, sky);
    ASSERT_TRUE(p.data) << "cannot decode";
    ASSERT_GE(p.width, 1816 * d);
    // Antialiasing may round an outline pixel of the copy a few levels apart; a seam
    // would show as far more.
    int differing = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < d; ++x) {
        const unsigned char *a = p.at(x, y), *b = p.at(1815 * d + x, y);
        for (int c = 0; c < 4; ++c) differing += std::abs(a[c] - b[c]) > 6;
      }
    EXPECT_EQ(differing, 0) << "the first column of pixels and the one 1815 design pixels on";
  }

  const Pixels field = decode(d, "radish/background.png");
  ASSERT_TRUE(field.data);
  int opaque = 0;
  for (int y = 0; y < 250 * d; ++y)
    for (int x = 0; x < field.width; ++x) opaque += field.at(x, y)[3] != 0;
  EXPECT_EQ(opaque, 0) << "the top 250 design rows must be transparent for the sky";
  // On a window 1200 design pixels tall the field starts at the top, and the shorter part of
  // the sky (330 rows at 0.73) ends 283 of the field's rows down: from there on no column may
  // let the black behind show.
  int clear = 0;
  for (int x = 0; x < field.width; ++x) clear += field.at(x, 283 * d)[3] != 255;
  EXPECT_EQ(clear, 0) << "row 283 of the field must be opaque in every column";
  EXPECT_EQ(field.at(field.width / 2, field.height - 1)[3], 255) << "the soil is opaque";

  const Pixels curtain = decode(d, "common/stop.png");
  ASSERT_TRUE(curtain.data);
  int off = 0;
  for (int y = 0; y < curtain.height; ++y)
    for (int x = 0; x < curtain.width; ++x) {
      const unsigned char* px = curtain.at(x, y);
      off += px[0] != 0x10 || px[1] != 0x10 || px[2] != 0x18 || px[3] != 255;
    }
  EXPECT_EQ(off, 0) << "the curtain is solid #101018";

  // The backgrounds that fill the window have no hole for the black behind them to show
  // through.
  for (const char* rel :
       {"egg/background.png", "dog/dogbackground.png", "balloon/bg_2.png", "game/background.png"}) {
    const Pixels bg = decode(d, rel);
    ASSERT_TRUE(bg.data) << rel;
    int clear = 0;
    for (int y = 0; y < bg.height; ++y)
      for (int x = 0; x < bg.width; ++x) clear += bg.at(x, y)[3] != 255;
    EXPECT_EQ(clear, 0) << rel << " must be opaque everywhere";
  }
}

// The peak of 16-bit PCM samples, 0..1 of full scale.
double peak16(const std::vector<unsigned char>& b, const engine::WavInfo& wav) {
  int peak = 0;
  for (std::size_t i = 0; i + 1 < wav.dataSize; i += 2) {
    const int s = static_cast<std::int16_t>(b[wav.dataOffset + i] | b[wav.dataOffset + i + 1] << 8);
    peak = std::max(peak, std::abs(s));
  }
  return peak / 32768.0;
}

struct Sound {
  const char* path;
  double minSeconds;
  double maxSeconds;
};

const Sound kSounds[] = {
    {"music/backmusic.mp3", 20.0, 30.5}, {"music/text.mp3", 0.3, 0.9},
    {"music/click.wav", 0.03, 0.12},     {"music/readystart.mp3", 0.7, 1.5},
    {"music/gameover.mp3", 1.5, 3.0},    {"music/right.wav", 0.2, 1.2},
    {"music/wrong.wav", 0.2, 1.2},       {"music/bird_1.mp3", 0.1, 1.0},
    {"music/bird_2.mp3", 0.1, 1.0},      {"music/eggbreak.wav", 0.1, 1.0},
    {"music/cat.mov", 0.4, 1.5},         {"music/dogbark.wav", 0.3, 1.5},
    {"music/dart.wav", 0.15, 1.0},       {"music/balloon.wav", 0.3, 1.5},
    {"music/pop.wav", 0.1, 1.0},
};

void checkSound(const Sound& s) {
  SCOPED_TRACE(s.path);
  const auto bytes = readFile(gRes / s.path);
  ASSERT_FALSE(bytes.empty()) << "missing or empty";
  double seconds = 0;
  std::string why;
  if (fs::path(s.path).extension() == ".mp3") {
    const auto mp3 = engine::readMpeg(bytes.data(), bytes.size(), why);
    ASSERT_TRUE(mp3) << why;
    EXPECT_EQ(mp3->version, 10);
    EXPECT_EQ(mp3->layer, 3);
    EXPECT_TRUE(mp3->uniform);
    EXPECT_TRUE(mp3->mono);
    EXPECT_EQ(mp3->sampleRate, 44100);
    // Frames from just after the tag to the end of the file, or to an ID3v1 trailer.
    EXPECT_EQ(mp3->firstFrame, mp3->tagEnd) << "bytes before the first frame";
    const std::size_t rest = bytes.size() - mp3->end;
    EXPECT_TRUE(rest == 0 || (rest == 128 && bytes[mp3->end] == 'T' && bytes[mp3->end + 1] == 'A' &&
                              bytes[mp3->end + 2] == 'G'))
        << rest << " bytes after the last frame";
    seconds = mp3->seconds;
  } else {
    // .wav and cat.mov alike: the player sniffs the content, which must be RIFF/WAVE.
    const auto wav = engine::readWav(bytes.data(), bytes.size(), why);
    ASSERT_TRUE(wav) << why;
    EXPECT_EQ(wav->format, 1) << "PCM";
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->sampleRate, 44100);
    ASSERT_EQ(wav->bitsPerSample, 16);
    const double peak = peak16(bytes, *wav);
    EXPECT_GT(peak, 0.1) << "nearly silent";
    EXPECT_LT(peak, 0.999) << "clipped";
    seconds = wav->seconds();
  }
  EXPECT_GE(seconds, s.minSeconds);
  EXPECT_LE(seconds, s.maxSeconds);
}

TEST(Sounds, EverySoundIsWellFormedAudibleAndOfPlausibleLength) {
  for (const Sound& s : kSounds) checkSound(s);
}

// A per-process scratch file, so parallel test runs do not trample each other. Strings are
// built by appending: g++ 12 at -O3 reports a false -Wrestrict on chained operator+.
fs::path scratchFile(const char* suffix) {
  std::string name = "assets_test_";
  name += std::to_string(::getpid());
  name += suffix;
  return fs::temp_directory_path() / name;
}

void appendQuoted(std::string& cmd, const fs::path& p) {
  cmd += '"';
  cmd += p.string();
  cmd += "\" ";
}

// Runs soundgen on a recipe written to a temporary file; returns its exit status.
int runSoundgen(const std::string& recipe, const fs::path& out, const fs::path& log) {
  const fs::path file = scratchFile(".recipe");
  std::ofstream(file) << recipe;
  std::string cmd;
  appendQuoted(cmd, gSoundgen);
  appendQuoted(cmd, file);
  appendQuoted(cmd, out);
  cmd += ">";
  appendQuoted(cmd, log);
  cmd += "2>&1";
  const int status = std::system(cmd.c_str());
  fs::remove(file);
  return status;
}

TEST(Soundgen, HonoursLengthAndPeakAndRejectsBrokenRecipes) {
  const fs::path out = scratchFile(".wav");
  const fs::path log = scratchFile(".log");

  ASSERT_EQ(runSoundgen("length 0.5\npeak 0.5\n"
                        "melody beat=0.1 wave=square amp=3 : C5 F#5 Bb5 # a comment\n",
                        out, log),
            0);
  const auto bytes = readFile(out);
  std::string why;
  const auto wav = engine::readWav(bytes.data(), bytes.size(), why);
  ASSERT_TRUE(wav) << why;
  ASSERT_EQ(wav->bitsPerSample, 16);
  EXPECT_NEAR(wav->seconds(), 0.5, 1e-3);
  EXPECT_NEAR(peak16(bytes, *wav), 0.5, 0.01);

  struct Broken {
    const char* recipe;
    const char* where;  // the line number soundgen must name
  };
  const Broken broken[] = {
      {"voice dur=0.1\nvoice dur=0.1 wav=sine\n", ":2:"},  // misspelt key
      {"voice f=440\nbeep at=0\n", ":2:"},                 // unknown command
      {"melody beat=0.1 : C5 H5\n", ":1:"},                // not a note
      {"voice f=440>0\n", ":1:"},                          // contour must stay positive
      {"voice amp=0\n", ""},                               // renders silence
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.recipe);
    EXPECT_NE(runSoundgen(b.recipe, out, log), 0);
    EXPECT_NE(readText(log).find(b.where), std::string::npos) << readText(log);
  }
  fs::remove(out);
  fs::remove(log);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--res=", 0) == 0) gRes = arg.substr(6);
    if (arg.rfind("--soundgen=", 0) == 0) gSoundgen = arg.substr(11);
    if (arg.rfind("--densities=", 0) == 0)
      for (size_t at = 12; at < arg.size(); at += 2) gDensities.push_back(arg[at] - '0');
  }
  if (gRes.empty() || gSoundgen.empty() || gDensities.empty()) {
    std::fprintf(stderr, "usage: assets_test --res=DIR --densities=1,2,3 --soundgen=PATH\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
