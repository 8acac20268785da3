#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

// The one reader of the sound containers the game ships: the engine checks a sound with it
// before handing it to a platform, and the asset tests measure the built sounds with it.
// Only headers are read; decoding is the platform's.

// A RIFF/WAVE file, from its format chunk and the place of its first data chunk.
struct WavInfo {
  int format = 0;  // 1 PCM, 3 IEEE float, 0xFFFE extensible
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  size_t dataOffset = 0;  // where the samples begin in the file
  size_t dataSize = 0;    // their length in bytes, all within the file
  double seconds() const;
};

// An MPEG audio stream (MP3), walked frame header by frame header.
struct MpegInfo {
  int version = 0;        // of the first frame: 10 MPEG-1, 20 MPEG-2, 25 MPEG-2.5
  int layer = 0;          // of the first frame: 1, 2 or 3
  int sampleRate = 0;     // of the first frame
  bool mono = true;       // every frame is single-channel
  bool uniform = true;    // every frame has the first one's version, layer and sample rate
  size_t tagEnd = 0;      // the end of a leading ID3v2 tag (0: none)
  size_t firstFrame = 0;  // where the first frame begins
  size_t end = 0;         // just past the last frame; what follows (a tag) is not audio
  uint64_t frames = 0;
  double seconds = 0;  // the frames' samples over their sample rates
};

// Each reads what data holds whatever the file's name says; on failure, why says what is
// wrong ("truncated: ...", "no format chunk"). They never read outside [data, data + size).
std::optional<WavInfo> readWav(const uint8_t* data, size_t size, std::string& why);
// The stream's first frame must lie within a few KiB after the tag and be followed by a
// second one (or end the file), so that random bytes are not taken for sound.
std::optional<MpegInfo> readMpeg(const uint8_t* data, size_t size, std::string& why);

}  // namespace engine
