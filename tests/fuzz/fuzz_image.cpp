// Feeds arbitrary bytes to the picture decoder. A decoded picture must be whole: a size within
// the decoder's limits and exactly four bytes per pixel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width = -1, height = -1;
  std::vector<uint8_t> rgba;
  if (engine::decodeImage(data, size, width, height, rgba)) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) std::abort();
    if (rgba.size() != size_t(width) * size_t(height) * 4) std::abort();
  } else if (!rgba.empty()) {
    std::abort();  // a refused picture leaves nothing half-decoded behind
  }
  return 0;
}
