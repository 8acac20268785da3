#include "engine/PictureMesh.h"

#include <algorithm>
#include <cstddef>

namespace engine {

namespace {

// Rows per band. A band's opaque middle is only as wide as its narrowest row allows, so on the
// game's curved outlines taller bands blend much more, while halving them nearly doubles the
// pieces (up to three a band) for a small gain.
constexpr int kBandRows = 32;
// An opaque middle narrower than this saves less fill than its extra triangles cost.
constexpr int kMinOpaqueColumns = 8;

uint8_t alphaAt(const uint8_t* rgba, size_t width, int x, int y) {
  return rgba[(size_t(y) * width + size_t(x)) * 4 + 3];
}

bool everyAlpha255(const uint8_t* rgba, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (rgba[i * 4 + 3] != 255) return false;
  return true;
}

}  // namespace

void meshPicture(const uint8_t* rgba, int width, int height, std::vector<PicturePiece>& out) {
  out.clear();
  if (!rgba || width <= 0 || height <= 0) return;
  const size_t w = size_t(width);
  // Backgrounds are opaque throughout: one read and one piece.
  if (everyAlpha255(rgba, w * size_t(height))) {
    out.push_back({0, 0, width, height, true});
    return;
  }

  // Per row: whether it has content, and whether it has a run of alpha 255 long enough for
  // an opaque middle.
  std::vector<uint8_t> content(static_cast<size_t>(height)), longRun(content.size());
  for (int y = 0; y < height; ++y) {
    // A long run is content too, so the scan can stop at the first one.
    int run = 0;
    bool any = false;
    for (size_t x = 0; x < w && run < kMinOpaqueColumns + 2; ++x) {
      const uint8_t a = alphaAt(rgba, w, int(x), y);
      any |= a != 0;
      run = a == 255 ? run + 1 : 0;
    }
    content[size_t(y)] = any;
    longRun[size_t(y)] = run >= kMinOpaqueColumns + 2;
  }
  const auto rowAnd = [&](const std::vector<uint8_t>& rows, int y) {
    return rows[size_t(std::max(0, y - 1))] && rows[size_t(y)] &&
           rows[size_t(std::min(height - 1, y + 1))];
  };
  const auto rowOr = [&](const std::vector<uint8_t>& rows, int y) {
    return rows[size_t(std::max(0, y - 1))] || rows[size_t(y)] ||
           rows[size_t(std::min(height - 1, y + 1))];
  };

  // Bands start wherever rows begin or cease to sample content, so that nothing is drawn
  // between separate parts; and wherever they begin or cease to be able to hold an opaque
  // middle (the row and both its neighbours have a long run), so that a band does not mix soft
  // rows, which blend across the whole width, with rows that could be opaque in the middle.
  struct Band {
    int y0, y1;
  };
  std::vector<Band> bands;
  for (int y0 = 0; y0 < height;) {
    const bool samples = rowOr(content, y0), holds = rowAnd(longRun, y0);
    int end = y0 + 1;
    while (end < height && rowOr(content, end) == samples && rowAnd(longRun, end) == holds) ++end;
    // A short remainder joins the last band rather than making a thin one of its own.
    for (int y = y0; samples && y < end;) {
      const int next = end - y < kBandRows + kBandRows / 2 ? end : y + kBandRows;
      bands.push_back({y, next});
      y = next;
    }
    y0 = end;
  }

  // Over a band's rows and the one row on each side of it: whether a column has any content,
  // and whether it is alpha 255 throughout.
  std::vector<uint8_t> seen(w), solid(w);
  struct Columns {
    int l, midL, midR, r;
    bool operator==(const Columns&) const = default;
  };
  Columns previous{};
  int previousEnd = -1;  // the row where the last band that made pieces ends
  size_t previousFirst = 0;

  for (const auto [y0, y1] : bands) {
    const int g0 = std::max(0, y0 - 1);
    const int g1 = std::min(height, y1 + 1);
    std::fill(seen.begin(), seen.end(), uint8_t(0));
    std::fill(solid.begin(), solid.end(), uint8_t(1));
    // Plain pointers: a byte stored through the vectors' own could, for all the compiler
    // knows, change where they point, and it would read them again for every pixel.
    uint8_t* const seenAt = seen.data();
    uint8_t* const solidAt = solid.data();
    for (int y = g0; y < g1; ++y) {
      const uint8_t* row = rgba + size_t(y) * w * 4;
      for (size_t x = 0; x < w; ++x) {
        const uint8_t a = row[x * 4 + 3];
        seenAt[x] |= uint8_t(a != 0);
        solidAt[x] &= uint8_t(a == 255);
      }
    }
    int l = 0;
    while (l < width && !seen[size_t(l)]) ++l;
    if (l == width) continue;
    int r = width;
    while (!seen[size_t(r - 1)]) --r;
    l = std::max(0, l - 1);
    r = std::min(width, r + 1);

    // A run of solid columns loses its end columns, whose outer neighbours are sampled too
    // (except at the picture's edge, where sampling clamps).
    int midL = 0, midR = 0;
    for (int x = l; x < r;) {
      if (!solid[size_t(x)]) {
        ++x;
        continue;
      }
      const int a = x;
      while (x < r && solid[size_t(x)]) ++x;
      const int s = a == 0 ? 0 : a + 1;
      const int e = x == width ? width : x - 1;
      if (e - s > midR - midL) {
        midL = s;
        midR = e;
      }
    }
    if (midR - midL < kMinOpaqueColumns) midL = midR = r;

    const Columns columns{l, midL, midR, r};
    if (previousEnd == y0 && columns == previous) {
      for (size_t i = previousFirst; i < out.size(); ++i) out[i].y1 = y1;
    } else {
      previousFirst = out.size();
      if (l < midL) out.push_back({l, y0, midL, y1, false});
      if (midL < midR) out.push_back({midL, y0, midR, y1, true});
      if (midR < r) out.push_back({midR, y0, r, y1, false});
    }
    previous = columns;
    previousEnd = y1;
  }
}

PicturePiece largestOpaque(const std::vector<PicturePiece>& pieces) {
  PicturePiece best{0, 0, 0, 0, true};
  long bestArea = 0;
  // From each opaque piece down through the opaque pieces of the bands below it: each holds
  // the rule for its own rows, so the columns they share hold it for all of them.
  for (const PicturePiece& top : pieces) {
    if (!top.opaque) continue;
    int x0 = top.x0, x1 = top.x1, y1 = top.y1;
    for (;;) {
      const long area = long(x1 - x0) * long(y1 - top.y0);
      if (area > bestArea) {
        bestArea = area;
        best = {x0, top.y0, x1, y1, true};
      }
      const PicturePiece* next = nullptr;
      int shared = 0;
      for (const PicturePiece& p : pieces) {
        if (!p.opaque || p.y0 != y1) continue;
        const int w = std::min(x1, p.x1) - std::max(x0, p.x0);
        if (w > shared) {
          shared = w;
          next = &p;
        }
      }
      if (!next) break;
      x0 = std::max(x0, next->x0);
      x1 = std::min(x1, next->x1);
      y1 = next->y1;
    }
  }
  return best;
}

}  // namespace engine
