#include "engine/AudioEngine.h"

#include <cstring>

#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Resources.h"

namespace engine {
namespace {

uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

bool checkWav(const uint8_t* d, size_t n, std::string& why) {
  if (n < 12 || std::memcmp(d + 8, "WAVE", 4) != 0) {
    why = "not a WAVE file";
    return false;
  }
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= n) {
    const uint8_t* c = d + pos;
    const uint32_t size = le32(c + 4);
    const size_t body = pos + 8;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (size < 16 || body + 16 > n) {
        why = "format chunk is cut short";
        return false;
      }
      const uint16_t format = le16(d + body), channels = le16(d + body + 2);
      const uint32_t rate = le32(d + body + 4);
      const uint16_t bits = le16(d + body + 14);
      if ((format != 1 && format != 3 && format != 0xFFFE) || channels < 1 || channels > 8 ||
          rate < 1000 || rate > 384000 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        why = "unsupported sample format";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!haveFormat) {
        why = "data before its format";
        return false;
      }
      if (size == 0) {
        why = "no samples";
        return false;
      }
      if (body + size > n) {
        why = "truncated: the samples run past the end of the file";
        return false;
      }
      return true;
    }
    if (size > n - body) break;
    pos = body + size + (size & 1);
  }
  why = haveFormat ? "no samples" : "no format chunk";
  return false;
}

// Length in bytes of the MPEG audio frame whose header starts at p, or 0 if it is none.
size_t mpegFrameLength(const uint8_t* p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
  const int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  const int layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
  const int bitrateIndex = (p[2] >> 4) & 15;
  const int rateIndex = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    return 0;
  static const int kBitrates[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
  };
  static const int kRates[3] = {44100, 48000, 32000};
  const bool v1 = version == 3;
  const int row = v1 ? (layer == 3 ? 0 : layer == 2 ? 1 : 2) : (layer == 3 ? 3 : 4);
  const long bitrate = long(kBitrates[row][bitrateIndex]) * 1000;
  const long rate = kRates[rateIndex] >> (v1 ? 0 : version == 2 ? 1 : 2);
  if (layer == 3) return size_t((12 * bitrate / rate + padding) * 4);
  const long factor = (layer == 1 && !v1) ? 72 : 144;
  return size_t(factor * bitrate / rate + padding);
}

bool checkMp3(const uint8_t* d, size_t n, std::string& why) {
  size_t pos = 0;
  if (n >= 10 && std::memcmp(d, "ID3", 3) == 0) {
    const size_t tag = (size_t(d[6] & 0x7F) << 21) | (size_t(d[7] & 0x7F) << 14) |
                       (size_t(d[8] & 0x7F) << 7) | size_t(d[9] & 0x7F);
    pos = 10 + tag + ((d[5] & 0x10) ? 10 : 0);
  }
  // The first frame must follow soon after the tag, and be followed by a second one (or end
  // the file), so that random bytes are not mistaken for sound.
  const size_t searchEnd = pos + 4096;
  for (; pos + 4 <= n && pos < searchEnd; ++pos) {
    const size_t len = mpegFrameLength(d + pos);
    if (len < 4) continue;
    const size_t next = pos + len;
    if (next > n) {
      why = "truncated: the first frame runs past the end of the file";
      return false;
    }
    if (next == n) return true;
    if (next + 4 > n || mpegFrameLength(d + next) < 4) continue;
    // A stream of frames: walk it to its end, where a file cut short shows as a last frame
    // running past the end. Whatever follows the frames (a tag, padding) is left alone.
    for (size_t at = next;;) {
      const size_t frame = at + 4 <= n ? mpegFrameLength(d + at) : 0;
      if (frame < 4) return true;
      if (at + frame > n) {
        why = "truncated: the last frame runs past the end of the file";
        return false;
      }
      at += frame;
    }
  }
  why = "no MPEG audio frames";
  return false;
}

}  // namespace

bool checkSound(const uint8_t* data, size_t size, std::string& why) {
  if (!data || size == 0) {
    why = "empty file";
    return false;
  }
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return checkWav(data, size, why);
  return checkMp3(data, size, why);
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
  if (!Resources::readFile(path, s.bytes)) {
    logWrite(kLogError, kEngineLogTag, "sound %s: missing or unreadable, stays silent",
             path.c_str());
  } else if (!checkSound(s.bytes.data(), s.bytes.size(), why)) {
    logWrite(kLogError, kEngineLogTag, "sound %s: %s, stays silent", path.c_str(), why.c_str());
  } else {
    s.valid = true;
  }
  if (!s.valid) std::vector<uint8_t>().swap(s.bytes);
  return sounds_.emplace(path, std::move(s)).first->second;
}

void AudioEngine::playBackgroundMusic(const char* path, bool loop) {
  if (!path) return;
  observer().onMusic(path, loop);
  const SoundData& s = load(path);
  if (s.valid && backend_) backend_->playMusic(s, loop);
}

void AudioEngine::stopBackgroundMusic() {
  observer().onMusicStop();
  if (backend_) backend_->stopMusic();
}

unsigned AudioEngine::playEffect(const char* path, bool loop, float pitch, float pan, float gain) {
  if (!path) return 0;
  observer().onSound(path, loop, pitch, pan, gain);
  const SoundData& s = load(path);
  if (s.valid && backend_) backend_->playEffect(s, loop, pitch, pan, gain);
  return nextEffectId_++;
}

void AudioEngine::purge() {
  sounds_.clear();
}

}  // namespace engine
