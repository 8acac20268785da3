#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A sound file as read from the resources, checked once.
struct SoundData {
  std::string path;
  std::vector<uint8_t> bytes;
  bool valid = false;
};

// The largest sound file taken, some minutes of CD-quality WAV: a sound is kept whole in
// memory while it plays, and the game's longest, its music, is under half a MiB.
constexpr size_t kMaxSoundFileBytes = size_t(64) << 20;

// Checks that bytes hold a playable WAV (RIFF/WAVE, PCM) or MP3 stream of at most
// kMaxSoundFileBytes, whatever the file's name says. On failure `why` says what is wrong.
bool checkSound(const uint8_t* data, size_t size, std::string& why);

// What a platform's sound device does with checked sounds.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void playMusic(const SoundData& sound, bool loop) = 0;
  virtual void stopMusic() = 0;
  virtual void playEffect(const SoundData& sound, bool loop, float pitch, float pan,
                          float gain) = 0;
};

// Background music and sound effects. A sound that is missing or bad gives one log line (the
// first time) and stays silent. One that is still on its way (Resources::coming) is looked
// for again the next time it is asked for, and music asked for before its file arrived
// starts when it does, unless it was stopped or replaced meanwhile.
class AudioEngine {
 public:
  static AudioEngine& instance();

  void playBackgroundMusic(const char* path, bool loop);
  // Stops the music; its data stays loaded.
  void stopBackgroundMusic();
  unsigned playEffect(const char* path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                      float gain = 1.0f);

  void setBackend(AudioBackend* backend) { backend_ = backend; }
  const SoundData& load(const std::string& path);
  void purge();
  // The platform has just brought in this file.
  void fileArrived(const std::string& path);

 private:
  AudioBackend* backend_ = nullptr;
  std::unordered_map<std::string, SoundData> sounds_;
  // The path of the sound asked for, kept from call to call: a path longer than the standard
  // library's short-string buffer (ten characters in 32-bit WebAssembly) would otherwise be
  // allocated anew by every sound.
  std::string key_;
  // Music asked for while its file was on its way; empty when none waits.
  std::string musicWaiting_;
  bool musicWaitingLoops_ = false;
  SoundData notYet_;
  unsigned nextEffectId_ = 1;
};

}  // namespace engine
