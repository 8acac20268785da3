// Every sound the game ships goes through the mixer as the window plays it: music streamed,
// effects decoded from memory by their content (a WAV named .mov included). The sound device
// is SDL's dummy one, so this needs no sound card.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/Observer.h"
#include "engine/Resources.h"
#include "engine/platform/desktop/DesktopAudio.h"

using namespace engine;

namespace {

// Keeps each message as "tag: text" and drops the level, so the tests can search what was logged
// while this object was the observer.
struct LogLines : Observer {
  std::vector<std::string> lines;
  void onLog(int, const char* tag, const char* text) override {
    lines.push_back(std::string(tag) + ": " + text);
  }
};

TEST(DesktopAudio, EveryShippedSoundIsReadByTheMixerAsMusicAndAsAnEffect) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  LogLines log;
  setObserver(&log);
  Resources::setRoot(PARTYGAME_RES_DIR);
  std::vector<SoundData> sounds;
  for (const auto& entry : std::filesystem::directory_iterator(PARTYGAME_RES_DIR "/music")) {
    SoundData s;
    // Relative to the root set above, since readFile is given this path and not the directory
    // entry's full one.
    s.path = "music/" + entry.path().filename().string();
    ASSERT_EQ(Resources::readFile(s.path, s.bytes, kMaxSoundFileBytes), Resources::Read::Ok)
        << s.path;
    std::string why;
    s.valid = checkSound(s.bytes.data(), s.bytes.size(), why);
    ASSERT_TRUE(s.valid) << s.path << ": " << why;
    sounds.push_back(std::move(s));
  }
  // Without this floor an empty folder would let the loops below pass having checked nothing.
  ASSERT_GE(sounds.size(), 10u) << "the game's sounds are not built";

  {
    // The inner scope destroys the audio object while the observer is still set, so lines logged
    // during its teardown are collected too.
    DesktopAudio audio;
    audio.open();
    ASSERT_TRUE(audio.isOpen()) << (log.lines.empty() ? "" : log.lines.back());
    for (const SoundData& s : sounds) {
      audio.playMusic(s, true);
      audio.playEffect(s, false, 1.0f, -0.5f, 0.8f);
    }
    audio.stopMusic();
    audio.close();
  }
  setObserver(nullptr);
  // The play calls' outcome is not checked directly; a sound the mixer rejects shows up only as a
  // "cannot read" line.
  for (const std::string& line : log.lines)
    EXPECT_EQ(line.find("cannot read"), std::string::npos) << line;
}

TEST(DesktopAudio, WithoutASoundDeviceEverythingStaysSilentAndSaysSoOnce) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogLines log;
  setObserver(&log);
  {
    DesktopAudio audio;
    audio.open();
    EXPECT_FALSE(audio.isOpen());
    // Marked valid though its three bytes are no real sound, so the flag itself gives no reason to
    // skip it.
    SoundData s{"music/none.wav", {1, 2, 3}, true};
    audio.playMusic(s, false);
    audio.playEffect(s, true, 2.0f, 0, 1);
    audio.stopMusic();
  }
  setObserver(nullptr);
  // One line in total covers the failed open, both play calls, the stop and the destructor.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("stays silent"), std::string::npos) << log.lines[0];
}

}  // namespace
