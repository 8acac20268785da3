#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AudioEngine.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

// Music and effects through SDL2_mixer. The format of a sound is read from its bytes, not
// from its name, so a WAV under any name plays as an effect. Without a sound device (a CI
// machine, a display server with no audio) it says so once and stays silent.
class DesktopAudio {
 public:
  DesktopAudio();
  ~DesktopAudio();
  DesktopAudio(const DesktopAudio&) = delete;
  DesktopAudio& operator=(const DesktopAudio&) = delete;

  void open();
  void close();
  bool isOpen() const { return open_; }

  void playMusic(const SoundData& sound, bool loop);
  void stopMusic();
  void playEffect(const SoundData& sound, bool loop, float pitch, float pan, float gain);

  // Left and right levels (0..255) for a pan of -1 (left) .. 1 (right): the middle keeps both
  // at full level, so a centred sound is as loud as it was made.
  static void panLevels(float pan, int& left, int& right);

 private:
  struct ChunkFree {
    void operator()(Mix_Chunk* c) const;
  };
  struct MusicFree {
    void operator()(_Mix_Music* m) const;
  };
  struct Music {
    // The mixer streams music from these bytes while it plays, so they are the mixer's own
    // copy: the engine's sound data may be let go of first.
    std::vector<uint8_t> bytes;
    std::unique_ptr<_Mix_Music, MusicFree> music;
  };

  bool open_ = false;
  bool noChannelSaid_ = false;
  bool pitchSaid_ = false;
  // Decoded once per path; a null entry is a sound the mixer could not read (said once).
  std::unordered_map<std::string, std::unique_ptr<Mix_Chunk, ChunkFree>> chunks_;
  std::unordered_map<std::string, Music> music_;
};

}  // namespace engine
