/*
 * Reads PNGs into RGBA rows and compares them with the colours a test expects. A Shot pairs a
 * screenshot with the letterbox fitted to its pixel size, so tests ask for colours by design
 * point. checkPicture walks a source picture, maps its pixels to design points through placed, and
 * looks each up in the Shot, which must be loaded first.
 */
#include "tests/desktop/Shots.h"

#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace desktop_test {

// Asks for four channels whatever the file holds, since at() steps four bytes a pixel. On failure
// the earlier contents stay.
bool Image::load(const std::string& path) {
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  width = w;
  height = h;
  px.assign(data, data + size_t(w) * size_t(h) * 4);
  stbi_image_free(data);
  return true;
}

// Outside the image the result has alpha 0, which makes flatAround false within two pixels of an
// edge.
Rgba Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

bool Image::flatAround(int x, int y) const {
  const Rgba c = at(x, y);
  if (c.a != 255) return false;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const Rgba o = at(x + dx, y + dy);
      if (o.a != 255 || !close(o, c, 4)) return false;
    }
  return true;
}

bool Shot::load(const std::string& path, engine::Size design) {
  if (!image.load(path)) return false;
  box = engine::Letterbox::fit(design, image.width, image.height);
  return true;
}

// Flips y, as image rows run downwards: if the design fills a 540 x 960 screenshot exactly, y 300
// reads row 660.
Rgba Shot::at(engine::Vec2 d) const {
  const float x = float(box.x) + d.x * float(box.width) / box.design.width;
  const float y = float(box.y) + (box.design.height - d.y) * float(box.height) / box.design.height;
  return image.at(int(std::floor(x)), int(std::floor(y)));
}

// Alpha is not compared.
bool close(Rgba a, Rgba b, int t) {
  return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
}

std::string str(Rgba c) {
  char text[48];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
  return text;
}

// Red at opacity 128 over (30, 60, 200) gives a = 0.502 and so (143, 30, 100).
Rgba over(Rgba s, int opacity, Rgba d) {
  const double a = s.a / 255.0 * opacity / 255.0;
  auto mix = [a](int sc, int dc) { return uint8_t(std::lround(sc * a + dc * (1 - a))); };
  return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), 255};
}

engine::Rect placed(const Image& p, engine::Vec2 at, float scale, engine::Vec2 anchor) {
  const float w = float(p.width) * scale, h = float(p.height) * scale;
  return {at.x - anchor.x * w, at.y - anchor.y * h, w, h};
}

PictureCheck checkPicture(const Shot& shot, const Image& picture, engine::Vec2 at, float scale,
                          engine::Vec2 anchor, const std::vector<engine::Rect>& covered,
                          int tolerance) {
  PictureCheck result;
  const engine::Rect area = placed(picture, at, scale, anchor);
  // A shorter side of 240 gives a step of 10; one of 64 would give 2, so 3 is used.
  const int step = std::max(3, std::min(picture.width, picture.height) / 24);
  for (int py = 2; py < picture.height - 2; py += step) {
    for (int px = 2; px < picture.width - 2; px += step) {
      if (!picture.flatAround(px, py)) continue;
      // The picture's rows run from the top; the design's y from the bottom.
      const engine::Vec2 d{area.minX() + (float(px) + 0.5f) * scale,
                           area.maxY() - (float(py) + 0.5f) * scale};
      if (d.x < 0 || d.y < 0 || d.x >= shot.box.design.width || d.y >= shot.box.design.height)
        continue;
      bool hidden = false;
      for (const engine::Rect& r : covered) hidden = hidden || r.containsPoint(d);
      if (hidden) continue;
      // Stays 0 if no pixel qualifies, so matched alone proves nothing.
      ++result.sampled;
      const Rgba want = picture.at(px, py), got = shot.at(d);
      if (close(want, got, tolerance)) {
        ++result.matched;
      } else if (result.firstMiss.empty()) {
        char text[160];
        std::snprintf(text, sizeof text, "picture pixel %d,%d at design %.0f,%.0f: want %s, got %s",
                      px, py, double(d.x), double(d.y), str(want).c_str(), str(got).c_str());
        result.firstMiss = text;
      }
    }
  }
  return result;
}

}  // namespace desktop_test
