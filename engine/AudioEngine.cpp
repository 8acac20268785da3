/*
 * Loads sounds on demand, checks each file once and hands the good ones to the backend. Music and
 * effects both go through load(), which remembers its result by path, bad files included, so a
 * repeat request costs one lookup. A file still on its way gets the shared notYet_ placeholder
 * instead of an entry, and fileArrived() starts the music that was waiting for it. The observer
 * hears of a request before loading, so it is told even when nothing will sound.
 */
#include "engine/AudioEngine.h"

#include <cstring>

#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Resources.h"
#include "engine/SoundFormat.h"

namespace engine {

bool checkSound(const uint8_t* data, size_t size, std::string& why) {
  if (!data || size == 0) {
    why = "empty file";
    return false;
  }
  if (size > kMaxSoundFileBytes) {
    why = "larger than the " + std::to_string(kMaxSoundFileBytes >> 20) + " MiB a sound may be";
    return false;
  }
  // The size test keeps memcmp inside the buffer; whatever lacks the RIFF tag, a three-byte file
  // included, is judged as MPEG.
  if (size < 4 || std::memcmp(data, "RIFF", 4) != 0) return readMpeg(data, size, why).has_value();
  const std::optional<WavInfo> wav = readWav(data, size, why);
  if (!wav) return false;
  const int f = wav->format, bits = wav->bitsPerSample;
  if ((f != 1 && f != 3 && f != 0xFFFE) || wav->channels < 1 || wav->channels > 8 ||
      wav->sampleRate < 1000 || wav->sampleRate > 384000 ||
      (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    why = "unsupported sample format";
    return false;
  }
  return true;
}

AudioEngine& AudioEngine::instance() {
  static AudioEngine* a = new AudioEngine();
  return *a;
}

const SoundData& AudioEngine::load(const std::string& path) {
  auto it = sounds_.find(path);
  if (it != sounds_.end()) return it->second;
  SoundData s;
  s.path = path;
  std::string why;
  const Resources::Read read = Resources::readFile(path, s.bytes, kMaxSoundFileBytes);
  const bool found = read == Resources::Read::Ok;
  if (read == Resources::Read::Missing && Resources::coming(path)) {
    // Nothing is stored in sounds_ here, so the next request reads the file again.
    notYet_.path = path;
    return notYet_;
  }
  if (read == Resources::Read::TooLarge) {
    logWrite(kLogError, kEngineLogTag,
             "sound %s: larger than the %zu MiB a sound may be, stays silent", path.c_str(),
             kMaxSoundFileBytes >> 20);
  } else if (!found) {
    logWrite(kLogError, kEngineLogTag, "sound %s: missing or unreadable, stays silent",
             path.c_str());
  } else if (!checkSound(s.bytes.data(), s.bytes.size(), why)) {
    logWrite(kLogError, kEngineLogTag, "sound %s: %s, stays silent", path.c_str(), why.c_str());
  } else {
    s.valid = true;
  }
  // Swapping with a temporary frees the memory, which clear() need not do. The entry itself stays,
  // so the failure is logged once.
  if (!s.valid) std::vector<uint8_t>().swap(s.bytes);
  return sounds_.emplace(path, std::move(s)).first->second;
}

void AudioEngine::playBackgroundMusic(const char* path, bool loop) {
  if (!path) return;
  observer().onMusic(path, loop);
  key_.assign(path);
  musicWaiting_.clear();
  const SoundData& s = load(key_);
  if (s.valid && backend_) backend_->playMusic(s, loop);
  // Compared by address because a bad file is invalid too, yet must not be waited for.
  if (&s == &notYet_) {
    musicWaiting_ = key_;
    musicWaitingLoops_ = loop;
  }
}

void AudioEngine::stopBackgroundMusic() {
  observer().onMusicStop();
  musicWaiting_.clear();
  if (backend_) backend_->stopMusic();
}

unsigned AudioEngine::playEffect(const char* path, bool loop, float pitch, float pan, float gain) {
  if (!path) return 0;
  observer().onSound(path, loop, pitch, pan, gain);
  key_.assign(path);
  const SoundData& s = load(key_);
  if (s.valid && backend_) backend_->playEffect(s, loop, pitch, pan, gain);
  // A silent effect still uses up an id; 0 answers a null path.
  return nextEffectId_++;
}

void AudioEngine::purge() {
  // References returned from sounds_ end here, and a later request reads and checks the file
  // again.
  sounds_.clear();
}

void AudioEngine::fileArrived(const std::string& path) {
  if (musicWaiting_.empty() || path != musicWaiting_) return;
  const SoundData& s = load(musicWaiting_);
  // Cleared only after load(), which takes this string by reference as its path.
  musicWaiting_.clear();
  if (s.valid && backend_) backend_->playMusic(s, musicWaitingLoops_);
}

}  // namespace engine
