// Feeds arbitrary bytes to the sound check, both through its own entry and with the two
// container signatures forced in front, so that the WAV and the MP3 paths are each reached
// from any input. A refused sound must say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"

namespace {

void check(const uint8_t* data, size_t size) {
  std::string why;
  if (!engine::checkSound(data, size, why) && why.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check(data, size);
  // The same bytes as the body of a RIFF/WAVE file and after an ID3 tag: the check must
  // never read past what it was given, whatever the chunk and tag sizes claim.
  static const uint8_t kRiff[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  static const uint8_t kId3[10] = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
  for (const auto& [head, headSize] :
       {std::pair{kRiff, sizeof kRiff}, std::pair{kId3, sizeof kId3}}) {
    std::vector<uint8_t> framed(head, head + headSize);
    framed.insert(framed.end(), data, data + size);
    check(framed.data(), framed.size());
  }
  return 0;
}
