/*
 * Checks WAVE and MPEG audio bytes and measures them from their headers, without decoding samples.
 * readWav walks the chunks until it meets sample data, which must come after a format chunk.
 * readMpeg skips a leading tag, searches for a first frame that another frame or the end of the
 * file confirms, then hops from header to header by computed length. frameAt bounds and decodes
 * each header, and addFrame folds it into the totals. On failure both readers return nothing and
 * set why; on success they leave why untouched.
 */
#include "engine/SoundFormat.h"

#include <cstdint>
#include <cstring>

namespace engine {
namespace {

uint32_t le32(const uint8_t* p) {
  // The top byte is widened to unsigned before its shift, because 0x80 or more shifted by 24 does
  // not fit a signed int.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

// An MPEG audio frame header, decoded.
struct FrameHeader {
  size_t length = 0;  // of the whole frame, header included
  int version = 0;    // as MpegInfo::version
  int layer = 0;
  int sampleRate = 0;
  int samples = 0;  // per channel in this frame
  bool mono = false;
};

// The frame whose header starts at p (4 bytes readable), or none.
std::optional<FrameHeader> frameHeader(const uint8_t* p) {
  // A header opens with eleven set bits: the whole first byte and the top three of the second.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
  const int versionBits = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  const int layerBits = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
  const int bitrateIndex = (p[2] >> 4) & 15;
  const int rateIndex = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  // Reserved values are refused, and so is bitrate index 0 (free format), which gives no bitrate
  // to compute a length from. This also keeps the indexes inside the two tables below.
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
      rateIndex == 3)
    return std::nullopt;
  static const int kBitrates[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
  };
  static const int kRates[3] = {44100, 48000, 32000};
  const bool v1 = versionBits == 3;
  FrameHeader h;
  h.version = v1 ? 10 : versionBits == 2 ? 20 : 25;
  h.layer = 4 - layerBits;
  const int row = v1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
  const long bitrate = long(kBitrates[row][bitrateIndex]) * 1000;
  // MPEG-2 halves the MPEG-1 rate and 2.5 quarters it: 44100 becomes 22050 or 11025.
  h.sampleRate = kRates[rateIndex] >> (v1 ? 0 : versionBits == 2 ? 1 : 2);
  const long rate = h.sampleRate;
  if (h.layer == 1) {
    h.length = size_t((12 * bitrate / rate + padding) * 4);
    h.samples = 384;
  } else {
    const long factor = (h.layer == 3 && !v1) ? 72 : 144;
    // MPEG-1 layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 rounds down to 417 bytes,
    // or 418 with padding.
    h.length = size_t(factor * bitrate / rate + padding);
    h.samples = (h.layer == 3 && !v1) ? 576 : 1152;
  }
  h.mono = (p[3] >> 6) == 3;
  return h;
}

// The frame at pos of a stream of n bytes, if its header fits and is one.
std::optional<FrameHeader> frameAt(const uint8_t* d, size_t n, size_t pos) {
  if (pos + 4 > n) return std::nullopt;
  std::optional<FrameHeader> h = frameHeader(d + pos);
  // A frame shorter than its own header is refused, so a walk that adds frame lengths always moves
  // forward.
  if (h && h->length < 4) return std::nullopt;
  return h;
}

void addFrame(MpegInfo& info, const FrameHeader& h) {
  // The first frame sets the values that later frames are compared with, so it must be added
  // before the others.
  if (info.frames == 0) {
    info.version = h.version;
    info.layer = h.layer;
    info.sampleRate = h.sampleRate;
  }
  info.uniform = info.uniform && h.version == info.version && h.layer == info.layer &&
                 h.sampleRate == info.sampleRate;
  info.mono = info.mono && h.mono;
  // Summed frame by frame, so a stream whose sample rate changes is still timed correctly.
  info.seconds += double(h.samples) / h.sampleRate;
  ++info.frames;
}

}  // namespace

double WavInfo::seconds() const {
  // Bytes for one sample of every channel: 16-bit stereo gives 4. The result is 0 for less than 8
  // bits or no channels, which the next line catches before dividing.
  const size_t frameBytes = size_t(channels) * size_t(bitsPerSample / 8);
  if (frameBytes == 0 || sampleRate <= 0) return 0;
  // Whole-number division drops an incomplete last sample frame: 176403 bytes of 4 each count as
  // 44100.
  return double(dataSize / frameBytes) / sampleRate;
}

std::optional<WavInfo> readWav(const uint8_t* d, size_t n, std::string& why) {
  if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
    why = "not a WAVE file";
    return std::nullopt;
  }
  WavInfo info;
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= n) {
    const uint8_t* c = d + pos;
    const uint32_t size = le32(c + 4);
    const size_t body = pos + 8;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (size < 16 || body + 16 > n) {
        why = "format chunk is cut short";
        return std::nullopt;
      }
      info.format = le16(d + body);
      info.channels = le16(d + body + 2);
      const uint32_t rate = le32(d + body + 4);
      // A rate too large for int becomes 0, for which seconds returns 0.
      info.sampleRate = rate > uint32_t(INT32_MAX) ? 0 : int(rate);
      info.bitsPerSample = le16(d + body + 14);
      haveFormat = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!haveFormat) {
        why = "data before its format";
        return std::nullopt;
      }
      if (size == 0) {
        why = "no samples";
        return std::nullopt;
      }
      // The loop condition guarantees body <= n, so this subtraction cannot wrap, while adding
      // size to body could where size_t is 32 bits.
      if (size > n - body) {
        why = "truncated: the samples run past the end of the file";
        return std::nullopt;
      }
      info.dataOffset = body;
      info.dataSize = size;
      return info;
    }
    if (size > n - body) break;
    // Chunks start at even distances: a body of 5 bytes is followed by one pad byte, which its
    // size does not count.
    pos = body + size + (size & 1);
  }
  why = haveFormat ? "no samples" : "no format chunk";
  return std::nullopt;
}

std::optional<MpegInfo> readMpeg(const uint8_t* d, size_t n, std::string& why) {
  MpegInfo info;
  size_t pos = 0;
  if (n >= 10 && std::memcmp(d, "ID3", 3) == 0) {
    // The tag's size has 7 bits in each byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257. It leaves out
    // the 10-byte header and the optional 10-byte footer, both added below.
    const size_t tag = (size_t(d[6] & 0x7F) << 21) | (size_t(d[7] & 0x7F) << 14) |
                       (size_t(d[8] & 0x7F) << 7) | size_t(d[9] & 0x7F);
    pos = 10 + tag + ((d[5] & 0x10) ? 10 : 0);
    info.tagEnd = pos;
  }
  const size_t searchEnd = pos + 4096;
  for (; pos + 4 <= n && pos < searchEnd; ++pos) {
    const std::optional<FrameHeader> first = frameAt(d, n, pos);
    if (!first) continue;
    const size_t next = pos + first->length;
    if (next > n) {
      why = "truncated: the first frame runs past the end of the file";
      return std::nullopt;
    }
    // A lone header may be chance bytes, so the search moves on by one byte unless another header
    // follows or the frame ends exactly at the end of the file.
    if (next < n && !frameAt(d, n, next)) continue;
    info.firstFrame = pos;
    addFrame(info, *first);
    // Walk the stream to its end, where a file cut short shows as a last frame running past
    // the end. Whatever follows the frames (a tag, padding) is left alone.
    size_t at = next;
    while (const std::optional<FrameHeader> frame = frameAt(d, n, at)) {
      if (frame->length > n - at) {
        why = "truncated: the last frame runs past the end of the file";
        return std::nullopt;
      }
      addFrame(info, *frame);
      at += frame->length;
    }
    info.end = at;
    return info;
  }
  why = "no MPEG audio frames";
  return std::nullopt;
}

}  // namespace engine
