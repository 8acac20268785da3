/*
 * Plays the engine's sounds through SDL_mixer. open() starts SDL's audio and then the mixer, and
 * close() takes both down; open_ is set only once everything has started, and the play calls do
 * nothing without it. Music and effects are loaded at first use and kept by path until close(),
 * failures included, so new bytes under a known path are not read.
 */
#include "engine/platform/desktop/DesktopAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace engine {
namespace {
constexpr const char* kTag = "audio";
constexpr int kChannels = 16;
}  // namespace

void DesktopAudio::ChunkFree::operator()(Mix_Chunk* c) const {
  Mix_FreeChunk(c);
}
void DesktopAudio::MusicFree::operator()(_Mix_Music* m) const {
  Mix_FreeMusic(m);
}

DesktopAudio::DesktopAudio() = default;

DesktopAudio::~DesktopAudio() {
  close();
}

void DesktopAudio::open() {
  if (open_) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logWrite(kLogWarn, kTag, "no sound device (%s): the game stays silent", SDL_GetError());
    return;
  }
  if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0)
    logWrite(kLogWarn, kTag, "the mixer has no MP3 decoder (%s): MP3 music stays silent",
             Mix_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    logWrite(kLogWarn, kTag, "no sound device (%s): the game stays silent", Mix_GetError());
    // Both earlier steps are undone here, because close() returns at once while open_ is false and
    // would leave them running.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(kChannels);
  open_ = true;
  logWrite(kLogInfo, kTag, "sound device open (%s)", SDL_GetCurrentAudioDriver());
}

void DesktopAudio::close() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  // The caches are emptied after playback is halted and before the mixer closes: their deleters
  // call into the mixer, and nothing may still be playing from what they free.
  chunks_.clear();
  music_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

void DesktopAudio::panLevels(float pan, int& left, int& right) {
  // A pan that is not finite counts as the middle, since NaN would pass through clamp and cannot
  // be rounded to a level. A pan of 0.5 gives left 255 * 0.5 = 127.5, rounded to 128, and right
  // 255.
  const float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
  left = int(std::lround(255.0f * std::min(1.0f, 1.0f - p)));
  right = int(std::lround(255.0f * std::min(1.0f, 1.0f + p)));
}

void DesktopAudio::playMusic(const SoundData& sound, bool loop) {
  if (!open_) return;
  auto it = music_.find(sound.path);
  if (it == music_.end()) {
    Music m;
    m.bytes = sound.bytes;
    SDL_RWops* rw = SDL_RWFromConstMem(m.bytes.data(), int(m.bytes.size()));
    // The 1 hands rw over to the mixer, which closes it even when loading fails.
    m.music.reset(rw ? Mix_LoadMUS_RW(rw, 1) : nullptr);
    if (!m.music)
      logWrite(kLogError, kTag, "music %s: the mixer cannot read it (%s)", sound.path.c_str(),
               Mix_GetError());
    // Moving the vector passes on its buffer without relocating it, so the address the mixer reads
    // from stays valid inside the map.
    it = music_.emplace(sound.path, std::move(m)).first;
  }
  if (!it->second.music) return;
  if (Mix_PlayMusic(it->second.music.get(), loop ? -1 : 0) != 0)
    logWrite(kLogError, kTag, "music %s: %s", sound.path.c_str(), Mix_GetError());
}

void DesktopAudio::stopMusic() {
  if (open_) Mix_HaltMusic();
}

void DesktopAudio::playEffect(const SoundData& sound, bool loop, float pitch, float pan,
                              float gain) {
  if (!open_) return;
  if (pitch != 1.0f && !pitchSaid_) {
    pitchSaid_ = true;
    logWrite(kLogWarn, kTag, "pitch %.2f asked for %s: this platform plays every sound at 1.0",
             double(pitch), sound.path.c_str());
  }
  auto it = chunks_.find(sound.path);
  if (it == chunks_.end()) {
    SDL_RWops* rw = SDL_RWFromConstMem(sound.bytes.data(), int(sound.bytes.size()));
    std::unique_ptr<Mix_Chunk, ChunkFree> chunk(rw ? Mix_LoadWAV_RW(rw, 1) : nullptr);
    if (!chunk)
      logWrite(kLogError, kTag, "sound %s: the mixer cannot read it (%s)", sound.path.c_str(),
               Mix_GetError());
    it = chunks_.emplace(sound.path, std::move(chunk)).first;
  }
  if (!it->second) return;
  // Level and balance go on the channel before it starts, so no first buffer slips out at
  // the previous sound's settings.
  const int channel = Mix_GroupAvailable(-1);
  if (channel < 0) {
    if (!noChannelSaid_) {
      noChannelSaid_ = true;
      logWrite(kLogWarn, kTag, "all %d channels busy: %s is skipped (said once)", kChannels,
               sound.path.c_str());
    }
    return;
  }
  // A gain of 0.5 becomes 64 of the mixer's 128 steps; one that is not finite plays at full level.
  const float g = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
  Mix_Volume(channel, int(std::lround(g * MIX_MAX_VOLUME)));
  int left = 255, right = 255;
  panLevels(pan, left, right);
  Mix_SetPanning(channel, Uint8(left), Uint8(right));
  if (Mix_PlayChannel(channel, it->second.get(), loop ? -1 : 0) < 0)
    logWrite(kLogError, kTag, "sound %s: %s", sound.path.c_str(), Mix_GetError());
}

}  // namespace engine
