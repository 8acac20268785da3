/*
 * Exercises how the engine reads files, decodes and caches pictures, and checks and plays sounds,
 * mostly with input that is missing, broken, endless or too large. Temporary files go from a path
 * helper through the writing helpers into a test, and one global list deletes them at exit. The
 * fixture tests count the log events that the fixture collects, so they clear the events or
 * provoke expected lines before the step they measure. Hooks and settings given to the engine's
 * shared objects outlast a single test, so whatever installs one also puts it back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readResource(const char* path) {
  Bytes b;
  // This check does not stop the test, so a caller that slices the bytes must check their number
  // first.
  EXPECT_EQ(Resources::readFile(path, b, kMaxPictureFileBytes), Resources::Read::Ok) << path;
  return b;
}

Bytes text(const char* s) {
  // strlen leaves out the closing zero, so the data holds the words and nothing more.
  return Bytes(s, s + std::strlen(s));
}

// The test's own files, removed when the program ends.
struct TempFiles {
  std::vector<std::string> paths;
  ~TempFiles() {
    // The result is ignored because some paths, such as the one for "absent", never become files.
    // For a symbolic link, remove deletes the link and leaves the device it points to.
    for (const std::string& p : paths) std::remove(p.c_str());
  }
};
TempFiles gTemp;

std::string tempPath(const std::string& name) {
  // The process id keeps test programs running at the same time from overwriting each other's
  // files.
  const std::string path =
      testing::TempDir() + "/enginetest-" + std::to_string(getpid()) + "-" + name;
  // One name may be asked for several times, as "late.mp3" is, and is listed once. Listing happens
  // before the file exists, so a test that stops early still leaves nothing behind.
  if (std::find(gTemp.paths.begin(), gTemp.paths.end(), path) == gTemp.paths.end())
    gTemp.paths.push_back(path);
  return path;
}

// A file of the test's own, outside the resource folder (the engine takes absolute paths).
std::string writeTemp(const std::string& name, const Bytes& b) {
  const std::string path = tempPath(name);
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete when the path is returned. Opening it also empties an existing file of that
  // name.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), long(b.size()));
  return path;
}

// A file of the given size that takes no room on the disk (a hole).
std::string sparseTemp(const std::string& name, size_t size) {
  const std::string path = writeTemp(name, {});
  EXPECT_EQ(::truncate(path.c_str(), off_t(size)), 0) << path;
  return path;
}

// A link to an endless device, as a picture or a sound.
std::string endlessTemp(const std::string& name) {
  const std::string path = tempPath(name);
  // symlink fails if the name is already taken, so whatever an earlier run left there has to go
  // first.
  std::remove(path.c_str());
  EXPECT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
  return path;
}

// The bound is inclusive: ten bytes pass within 10 and are too large within 9. A device, named
// directly or through a link, counts as missing because it is no regular file and reports no
// useful size. The 8 GiB file is refused by its size; size_t is needed there because the shift
// would overflow an int.
TEST(Reading, RefusesWhatIsNoFileOrOverTheBoundBeforeReadingIt) {
  const std::string ten = writeTemp("ten", Bytes(10, 7));
  struct Case {
    std::string path;
    size_t bound;
    Resources::Read read;
    size_t size;
  } cases[] = {
      {ten, 10, Resources::Read::Ok, 10},
      {ten, 9, Resources::Read::TooLarge, 0},
      {endlessTemp("endless"), 1 << 20, Resources::Read::Missing, 0},
      {"/dev/zero", 1 << 20, Resources::Read::Missing, 0},
      {sparseTemp("huge", size_t(8) << 30), 1 << 20, Resources::Read::TooLarge, 0},
      {tempPath("absent"), 1 << 20, Resources::Read::Missing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " within " + std::to_string(c.bound));
    // Starting with three bytes shows that a refusal empties the caller's buffer and does not
    // leave old data in it.
    Bytes out(3, 1);
    EXPECT_EQ(Resources::readFile(c.path, out, c.bound), c.read);
    EXPECT_EQ(out.size(), c.size);
  }
}

class Pictures : public testing_support::EngineFixture {};

TEST_F(Pictures, DecodeRefusesEmptyTruncatedAndGarbage) {
  const Bytes png = readResource("1x/common/back.png");
  // Keeps the slices below inside the data: the longest fixed one takes 33 bytes, the 8-byte PNG
  // signature plus the 25-byte header chunk.
  ASSERT_GT(png.size(), 200u);
  struct Case {
    const char* what;
    Bytes data;
  };
  Bytes pngHead(png.begin(), png.begin() + 8);
  // The first 8 bytes are a true PNG signature and the other 292 are filler, so a decoder that
  // looked at the signature alone would accept this.
  pngHead.resize(300, 0x5A);
  const Case bad[] = {
      {"empty", {}},
      {"header only", Bytes(png.begin(), png.begin() + 33)},
      {"cut in half", Bytes(png.begin(), png.begin() + long(png.size() / 2))},
      {"text", text("this is not a picture at all, just words")},
      {"zeros", Bytes(500, 0)},
      {"signature then garbage", pngHead},
  };
  for (const auto& c : bad) {
    int w = -1, h = -1;
    Bytes rgba;
    EXPECT_FALSE(decodeImage(c.data.data(), c.data.size(), w, h, rgba)) << c.what;
  }
  int w = 0, h = 0;
  Bytes rgba;
  // A null pointer must be refused even when the length given with it is not zero.
  EXPECT_FALSE(decodeImage(nullptr, 10, w, h, rgba));
  ASSERT_TRUE(decodeImage(png.data(), png.size(), w, h, rgba));
  EXPECT_EQ(w, 70);
  EXPECT_EQ(h, 70);
  // Four bytes a pixel with no padding between rows: 70 * 70 * 4 = 19600.
  EXPECT_EQ(rgba.size(), size_t(70 * 70 * 4));
}

TEST_F(Pictures, BadPictureLogsOnceAndIsASharedPlaceholder) {
  TextureCache& cache = SceneManager::instance().textureCache();
  cache.density();  // the line saying which density is chosen comes before those counted
  const std::string garbage = writeTemp("garbage.png", text("no picture here"));
  for (const std::string& path : {std::string("nowhere/missing.png"), garbage}) {
    SCOPED_TRACE(path);
    events.clear();
    auto first = cache.addImage(path);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isPlaceholder());
    EXPECT_EQ(first->size(), Size(100, 100));
    // The second request and the sprite must both get the texture cached under this path. A
    // placeholder that was not cached would be made anew and logged again, giving three lines
    // where one is expected.
    auto again = cache.addImage(path);
    auto sprite = Sprite::create(path);
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(sprite->texture(), first.get());
    EXPECT_EQ(sprite->contentSize(), Size(100, 100));
    const auto logs = events.ofType("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].a.find(path), std::string::npos) << logs[0].a;
  }
  auto good = cache.addImage("common/back.png");
  EXPECT_FALSE(good->isPlaceholder());
  EXPECT_EQ(good->size(), Size(70, 70));
}

TEST_F(Pictures, APictureOverTheBoundOrEndlessIsAPlaceholderAndSaysWhy) {
  SceneManager::instance().textureCache().density();
  // One byte over the limit is the smallest size that must be refused. The two cases differ in
  // their wording, so the log tells a file that is too big from one that cannot be read.
  const std::pair<std::string, const char*> cases[] = {
      {sparseTemp("huge.png", kMaxPictureFileBytes + 1), "larger than the 1024 MiB"},
      {endlessTemp("endless.png"), "missing or unreadable"},
  };
  for (const auto& [path, words] : cases) {
    SCOPED_TRACE(path);
    events.clear();
    EXPECT_TRUE(Sprite::create(path)->texture()->isPlaceholder());
    const auto logs = events.ofType("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].a.find(words), std::string::npos) << logs[0].a;
  }
}

// Where pictures are evicted at scene changes, the pictures only the cache holds go (and a
// GPU copy with them), those a running scene shows stay, and a bad picture's placeholder
// stays so it is reported once only.
std::vector<uint32_t> gReleased;
void recordRelease(Texture& t) {
  // The handle is read while the texture still exists, which is the renderer's last chance to
  // learn which GPU copy to free.
  gReleased.push_back(t.gpuHandle);
}

TEST_F(Pictures, EvictionDropsOnlyWhatNothingShowsAndTellsTheRenderer) {
  SceneManager& sm = SceneManager::instance();
  TextureCache& cache = sm.textureCache();
  cache.setEvictUnused(true);
  Texture::setReleaseHook(&recordRelease);
  gReleased.clear();

  auto first = Scene::create();
  // The sprite's only lasting owner is the scene, since the temporary reference ends with this
  // statement.
  first->addChild(Sprite::create("common/back.png"));
  first->addChild(Sprite::create("nowhere/missing.png"));
  run(first);
  cache.find("common/back.png")->gpuHandle = 7;  // as if a renderer had uploaded it
  // Without this the test itself would keep the old scene, its sprite and so the picture alive,
  // and nothing would be evicted.
  first.reset();

  auto second = Scene::create();
  second->addChild(Sprite::create("common/home.png"));
  sm.replaceScene(second);
  // Drops the line about the missing picture, so the count at the end covers only what is logged
  // from the scene change on.
  events.clear();
  step();
  EXPECT_EQ(cache.find("common/back.png"), nullptr);
  EXPECT_NE(cache.find("common/home.png"), nullptr);
  EXPECT_NE(cache.find("nowhere/missing.png"), nullptr);
  // Exactly one release is expected: the placeholder stays in the cache and must not reach the
  // hook.
  EXPECT_EQ(gReleased, std::vector<uint32_t>{7});

  // Coming back decodes the picture again; the missing one is not reported a second time.
  auto third = Scene::create();
  third->addChild(Sprite::create("common/back.png"));
  third->addChild(Sprite::create("nowhere/missing.png"));
  EXPECT_FALSE(cache.find("common/back.png")->isPlaceholder());
  EXPECT_EQ(events.count("log"), 0u);

  // The cache and the hook are shared with later tests, so both are put back. The checks above do
  // not end the test when they fail, so these lines are still reached.
  Texture::setReleaseHook(nullptr);
  cache.setEvictUnused(false);
}

// --- Sounds ----------------------------------------------------------------------------------

void put16(Bytes& b, unsigned v) {
  // WAV numbers are stored low byte first: 0x1234 becomes 34 12. put32 keeps that order by writing
  // the low half first.
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, unsigned v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void putTag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

// A PCM WAV; dataSize is what the header claims, samples how many bytes follow it.
Bytes wav(unsigned channels, unsigned rate, unsigned bits, unsigned dataSize, unsigned samples) {
  Bytes b;
  putTag(b, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36, plus the samples.
  put32(b, 36 + dataSize);
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);
  put16(b, 1);
  put16(b, channels);
  put32(b, rate);
  // Bytes a second, then bytes for one sample of all channels: 16-bit stereo at 44100 gives 176400
  // and 4.
  put32(b, rate * channels * bits / 8);
  put16(b, channels * bits / 8);
  put16(b, bits);
  putTag(b, "data");
  put32(b, dataSize);
  // Because the length here is independent of dataSize, a caller can make a header that promises
  // more than the file holds.
  b.resize(b.size() + samples, 0x80);
  return b;
}

// MPEG audio frames built by hand: a four-byte header, then zeros to the frame's length.
Bytes mp3Frames(uint8_t b1, uint8_t b2, size_t frameLength, int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) {
    b.push_back(0xFF);
    b.push_back(b1);
    b.push_back(b2);
    b.push_back(0x00);
    // frameLength includes the four header bytes just written, so it must be at least 4 or the
    // subtraction wraps round.
    b.resize(b.size() + frameLength - 4, 0);
  }
  return b;
}

TEST(SoundCheck, AcceptsMinimalWavAndMp3AndRefusesTheRest) {
  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 144 * 128000 / 44100 = 417 bytes a frame;
  // with the padding bit, 418. MPEG-2 layer III, 64 kbit/s, 22.05 kHz: 72 * 64000 / 22050
  // = 208 bytes.
  const Bytes mpeg1 = mp3Frames(0xFB, 0x90, 417, 2);
  const Bytes padded = mp3Frames(0xFB, 0x92, 418, 2);
  const Bytes mpeg2 = mp3Frames(0xF3, 0x80, 208, 2);
  // The last four bytes give the tag's size without its own 10-byte header, so the frames start at
  // 10 + 20 = 30.
  Bytes tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  tagged.resize(30, 0);
  tagged.insert(tagged.end(), mpeg1.begin(), mpeg1.end());
  const Bytes longer = mp3Frames(0xFB, 0x90, 417, 6);
  Bytes framesThenTag = longer;
  framesThenTag.insert(framesThenTag.end(), {'T', 'A', 'G'});
  // Three letters and 125 spaces make the 128 bytes of an ID3v1 tag, which may follow the last
  // frame.
  framesThenTag.resize(framesThenTag.size() + 125, ' ');
  Bytes frameThenJunk = mp3Frames(0xFB, 0x90, 417, 1);
  frameThenJunk.resize(frameThenJunk.size() + 40, 0x11);
  const Bytes tiny = wav(1, 8000, 8, 2, 2);
  Bytes noWave = tiny;
  // Bytes 8 to 11 name the kind of RIFF file; the rest stays a valid 46-byte WAV, so only the name
  // can cause the refusal.
  std::memcpy(noWave.data() + 8, "WAVX", 4);

  struct Case {
    const char* what;
    Bytes data;
    bool ok;
  };
  // Whole frames at the start do not excuse a broken end: the fifth-frame case keeps 4 * 417 + 100
  // = 1768 bytes and is refused, while a known tag there is accepted. The run of 0xFF bytes looks
  // like the start of a frame but has no valid header.
  const Case cases[] = {
      {"pcm wav, 8 bit mono, 2 samples", tiny, true},
      {"pcm wav, 16 bit stereo", wav(2, 44100, 16, 8, 8), true},
      {"mp3, two mpeg-1 frames", mpeg1, true},
      {"mp3, two padded frames", padded, true},
      {"mp3, two mpeg-2 frames", mpeg2, true},
      {"mp3 behind an id3 tag", tagged, true},
      {"mp3 frames followed by a tag", framesThenTag, true},
      {"mp3 cut inside its fifth frame", Bytes(longer.begin(), longer.begin() + 4 * 417 + 100),
       false},
      {"empty", {}, false},
      {"wav whose data runs past the end", wav(1, 8000, 8, 100, 2), false},
      {"wav with no samples", wav(1, 8000, 8, 0, 0), false},
      {"riff that is no wave", noWave, false},
      {"wav cut inside its format", Bytes(tiny.begin(), tiny.begin() + 30), false},
      {"mp3 cut inside its first frame", Bytes(mpeg1.begin(), mpeg1.begin() + 300), false},
      {"mp3 frame followed by junk", frameThenJunk, false},
      {"mp3 header with the padding but not its byte", Bytes(padded.begin(), padded.begin() + 417),
       false},
      {"text", text("certainly not a sound file, only some words"), false},
      {"zeros", Bytes(2000, 0), false},
      {"all ones", Bytes(2000, 0xFF), false},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(checkSound(c.data.data(), c.data.size(), why), c.ok) << c.what << ": " << why;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.what;
    }
  }
}

// Records what reaches the sound device.
struct FakeAudio : AudioBackend {
  // Music and effects share one list, so a test can also check the order in which they were
  // started.
  std::vector<std::string> played;
  void playMusic(const SoundData& s, bool) override { played.push_back("music " + s.path); }
  void stopMusic() override {}
  void playEffect(const SoundData& s, bool, float, float, float) override {
    played.push_back("effect " + s.path);
  }
};

class Sounds : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    AudioEngine::instance().setBackend(&device);
  }
  void TearDown() override {
    // The device is a member of the fixture and dies with it, while the audio engine lives on, so
    // the engine must let go of it first.
    AudioEngine::instance().setBackend(nullptr);
    EngineFixture::TearDown();
  }
  FakeAudio device;
};

TEST_F(Sounds, BadSoundLogsOnceAndStaysSilent) {
  AudioEngine& audio = AudioEngine::instance();
  // The header promises 1000 bytes and 10 follow, so the file can be read but fails the sound
  // check.
  const std::string bad = writeTemp("bad.wav", wav(1, 8000, 8, 1000, 10));
  const std::string huge = sparseTemp("huge.wav", kMaxSoundFileBytes + 1);
  for (const std::string& path :
       {bad, std::string("music/nothing.mp3"), huge, endlessTemp("endless.mp3")}) {
    SCOPED_TRACE(path);
    events.clear();
    audio.playEffect(path.c_str());
    audio.playEffect(path.c_str(), true, 1.2f, 0.5f, 0.3f);
    // The same path is asked for as an effect and as music, and the failure is still logged once
    // for both.
    audio.playBackgroundMusic(path.c_str(), true);
    const auto logs = events.ofType("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].a.find(path), std::string::npos) << logs[0].a;
    EXPECT_EQ(events.count("sound", path), 2u);  // asked for, though nothing is heard
  }
  EXPECT_TRUE(device.played.empty());

  audio.playEffect("music/click.wav");
  audio.playBackgroundMusic("music/backmusic.mp3", false);
  EXPECT_EQ(device.played,
            (std::vector<std::string>{"effect music/click.wav", "music music/backmusic.mp3"}));
  // This is the line left from the last bad path, as events were not cleared since; the two good
  // sounds add none.
  EXPECT_EQ(events.count("log"), 1u);
}

// Files a platform is still bringing in (the browser fetches them while the title runs).
std::vector<std::string> gComing;
bool isComing(const std::string& path) {
  return std::find(gComing.begin(), gComing.end(), path) != gComing.end();
}

TEST_F(Sounds, SoundOnItsWayIsLookedForAgainAndWaitingMusicStartsWhenItArrives) {
  AudioEngine& audio = AudioEngine::instance();
  // These are only names so far; no file exists until writeTemp is called below.
  const std::string music = tempPath("late.mp3"), effect = tempPath("late.wav"),
                    stopped = tempPath("stopped.mp3"), replaced = tempPath("replaced.mp3");
  gComing = {music, effect, stopped, replaced};
  Resources::setComingCheck(&isComing);
  // WAV data is written under .mp3 names too, and the music still plays, so a sound is judged by
  // its bytes and not by its ending.
  const Bytes sound = readResource("music/click.wav");

  audio.playBackgroundMusic(music.c_str(), true);
  audio.playEffect(effect.c_str());
  EXPECT_TRUE(device.played.empty());
  EXPECT_EQ(events.count("log"), 0u);  // not missing: on its way
  // The files must be in place before fileArrived, which is when waiting music is started. They
  // stay listed in gComing, so a file that exists is used even while the check still calls it
  // coming.
  writeTemp("late.mp3", sound);
  writeTemp("late.wav", sound);
  audio.fileArrived(effect);  // no music waits for it
  audio.fileArrived(music);
  audio.playEffect(effect.c_str());
  // The order shows that an early effect is not kept: it plays only when asked for again, after
  // the music, and not when its file arrives.
  EXPECT_EQ(device.played, (std::vector<std::string>{"music " + music, "effect " + effect}));

  // Music that was stopped, or replaced by other music, before its file came stays silent.
  device.played.clear();
  audio.playBackgroundMusic(stopped.c_str(), false);
  audio.stopBackgroundMusic();
  audio.playBackgroundMusic(replaced.c_str(), false);
  // This file is already there, so it starts at once and takes the place of the music still
  // waiting.
  audio.playBackgroundMusic("music/backmusic.mp3", false);
  writeTemp("stopped.mp3", sound);
  writeTemp("replaced.mp3", sound);
  audio.fileArrived(stopped);
  audio.fileArrived(replaced);
  EXPECT_EQ(device.played, (std::vector<std::string>{"music music/backmusic.mp3"}));

  Resources::setComingCheck(nullptr);
}

}  // namespace
