// How far apart two pictures of the same size look: each pixel's colour as it is drawn over
// black (premultiplied by its alpha) and its alpha, compared channel by channel in 8-bit
// levels. Prints one JSON line: the largest difference, the one that 99.9 % of the channels
// stay within, and the mean.
//
//   pngdiff A.png B.png
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pngdiff A.png B.png\n");
    return 2;
  }
  int w[2], h[2], n;
  stbi_uc* px[2];
  for (int i = 0; i < 2; ++i) {
    px[i] = stbi_load(argv[1 + i], &w[i], &h[i], &n, 4);
    if (!px[i]) {
      std::fprintf(stderr, "pngdiff: %s: %s\n", argv[1 + i], stbi_failure_reason());
      return 2;
    }
  }
  if (w[0] != w[1] || h[0] != h[1]) {
    std::fprintf(stderr, "pngdiff: %dx%d against %dx%d\n", w[0], h[0], w[1], h[1]);
    return 2;
  }
  std::array<uint64_t, 256> counts{};
  uint64_t sum = 0;
  const size_t pixels = size_t(w[0]) * size_t(h[0]);
  for (size_t p = 0; p < pixels; ++p) {
    const stbi_uc* a = px[0] + 4 * p;
    const stbi_uc* b = px[1] + 4 * p;
    for (int c = 0; c < 4; ++c) {
      const int va = c == 3 ? a[3] : (a[c] * a[3] + 127) / 255;
      const int vb = c == 3 ? b[3] : (b[c] * b[3] + 127) / 255;
      const int d = va > vb ? va - vb : vb - va;
      ++counts[size_t(d)];
      sum += uint64_t(d);
    }
  }
  const uint64_t total = pixels * 4;
  int max = 0, p999 = 0;
  uint64_t seen = 0;
  for (int d = 0; d < 256; ++d) {
    if (!counts[size_t(d)]) continue;
    max = d;
    seen += counts[size_t(d)];
    if (seen * 1000 < total * 999) p999 = d + 1;
  }
  p999 = std::min(p999, max);
  std::printf("{\"max\": %d, \"p999\": %d, \"mean\": %.3f}\n", max, p999,
              total ? double(sum) / double(total) : 0.0);
  stbi_image_free(px[0]);
  stbi_image_free(px[1]);
  return 0;
}
