// Lays a folder's pictures out side by side in one picture, so that a screen's pictures can
// be drawn from one texture, and writes where each one lies:
//
//   atlas OUT.txt MAX_SIDE IN.png...
//
// The index has one line for the atlas's size, one for each picture in it, by its file name,
// with its rectangle in pixels (left, top, width, height), and one that counts them, so that
// an index cut short is known as such:
//
//   atlas 1024 612
//   picture egg_1.png 2 2 360 450
//   picture common/back.png 364 2 140 140
//   end 9
//
// A picture from another folder than the index's (one drawn over this folder's pictures, laid
// out with them so that they draw from one texture) is named by its folder and file name.
//
// The engine puts the atlas together from the pictures themselves as it first draws one of
// them (each is shipped and fetched as it is, in its own smallest form). Each rectangle is
// kExtrude pixels from any other: there the engine repeats the picture's edge rows and
// columns outward, so that a sample at a picture's edge reads what clamping at the edge of
// a texture of its own would, and nothing of a neighbour bleeds in under linear filtering.
// Pictures that do not fit within MAX_SIDE x MAX_SIDE are left out (they stay pictures of
// their own).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

// As the engine's Texture.cpp repeats the edges.
constexpr int kExtrude = 2;

struct Picture {
  std::string file;  // its name in the index
  int w = 0, h = 0;
  int x = -1, y = -1;  // where its pixels start in the atlas; -1: left out
};

// Shelves of the given width: each picture (tallest first) on the current shelf if it fits,
// else on a new one. Returns the height used; pictures that do not fit within maxSide are
// left unplaced.
int shelve(std::vector<Picture*>& order, int width, int maxSide) {
  int x = 0, y = 0, shelf = 0;
  for (Picture* p : order) {
    const int cw = p->w + 2 * kExtrude, ch = p->h + 2 * kExtrude;
    p->x = p->y = -1;
    if (cw > width) continue;
    if (x + cw > width) {
      y += shelf;
      x = shelf = 0;
    }
    if (y + ch > maxSide) continue;
    p->x = x + kExtrude;
    p->y = y + kExtrude;
    x += cw;
    shelf = std::max(shelf, ch);
  }
  return y + shelf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: atlas OUT.txt MAX_SIDE IN.png...\n");
    return 2;
  }
  const char* outIndex = argv[1];
  const int maxSide = std::atoi(argv[2]);
  const std::string outPath = outIndex;
  const std::string outDir = outPath.substr(0, outPath.find_last_of('/') + 1);
  std::vector<Picture> pictures;
  for (int i = 3; i < argc; ++i) {
    Picture p;
    const std::string in = argv[i];
    const size_t slash = in.find_last_of('/');
    const std::string dir = in.substr(0, slash + 1);
    p.file = in.substr(slash + 1);
    if (dir != outDir) {
      // Its folder's name, the last part of its directory.
      const size_t folder = dir.find_last_of('/', dir.size() >= 2 ? dir.size() - 2 : 0);
      p.file = dir.substr(folder == std::string::npos ? 0 : folder + 1) + p.file;
    }
    int n = 0;
    if (!stbi_info(argv[i], &p.w, &p.h, &n)) {
      std::fprintf(stderr, "atlas: %s: %s\n", argv[i], stbi_failure_reason());
      return 1;
    }
    pictures.push_back(std::move(p));
  }
  std::vector<Picture*> order;
  for (Picture& p : pictures) order.push_back(&p);
  // Tallest first (then widest, then by name, so that a build is the same every time).
  std::sort(order.begin(), order.end(), [](const Picture* a, const Picture* b) {
    if (a->h != b->h) return a->h > b->h;
    if (a->w != b->w) return a->w > b->w;
    return a->file < b->file;
  });
  // The width that packs the most pictures, then the least area.
  int bestWidth = 0, bestPlaced = -1;
  long bestArea = 0;
  for (int width = 64; width <= maxSide; width *= 2) {
    const int height = shelve(order, width, maxSide);
    const int placed =
        int(std::count_if(order.begin(), order.end(), [](const Picture* p) { return p->x >= 0; }));
    const long area = long(width) * height;
    if (placed > bestPlaced || (placed == bestPlaced && area < bestArea)) {
      bestWidth = width;
      bestPlaced = placed;
      bestArea = area;
    }
  }
  const int width = bestWidth, height = std::max(1, shelve(order, width, maxSide));

  std::FILE* f = std::fopen(outIndex, "w");
  if (!f) {
    std::fprintf(stderr, "atlas: cannot write %s\n", outIndex);
    return 1;
  }
  std::fprintf(f, "atlas %d %d\n", width, height);
  for (const Picture& p : pictures) {
    if (p.x >= 0) std::fprintf(f, "picture %s %d %d %d %d\n", p.file.c_str(), p.x, p.y, p.w, p.h);
  }
  std::fprintf(f, "end %d\n", bestPlaced);
  return std::fclose(f) == 0 ? 0 : 1;
}
