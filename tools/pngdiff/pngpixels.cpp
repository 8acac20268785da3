// The pixels the engine's decoder makes of pictures, for tests that hold another decoder to
// them: for each file, a line "WIDTH HEIGHT" and then its RGBA pixels (8 bits a channel,
// straight alpha, rows from the top), or a line "0 0" where it cannot be decoded.
//
//   pngpixels A.png [B.png ...] > pixels
#include <cstdio>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pngpixels A.png [B.png ...]\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(argv[i], &w, &h, &n, 4);
    if (!px) {
      std::fprintf(stderr, "pngpixels: %s: %s\n", argv[i], stbi_failure_reason());
      std::printf("0 0\n");
      status = 1;
      continue;
    }
    std::printf("%d %d\n", w, h);
    std::fwrite(px, 4, size_t(w) * size_t(h), stdout);
    stbi_image_free(px);
  }
  return std::fflush(stdout) == 0 ? status : 1;
}
