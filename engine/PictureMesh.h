#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// A rectangle of a picture's pixels: columns x0..x1 and rows y0..y1 (rows from the top),
// half-open, in the picture's own pixels.
struct PicturePiece {
  int x0, y0, x1, y1;
  bool opaque;
  bool operator==(const PicturePiece&) const = default;
};

// Cuts what of a picture can be seen into a few disjoint pieces, so that drawing can leave out
// what is fully transparent and draw without blending what is fully opaque. `out` is cleared
// first. The pixels are RGBA, 8 bits each with straight alpha, rows from the top.
//
// The pieces are safe for bilinear sampling with clamping at the edges (a point reads the 2x2
// pixels around it):
//  - every pixel with alpha above 0, grown by one pixel on each side, lies inside a piece, so
//    any point outside every piece samples alpha 0;
//  - an opaque piece's pixels, grown by one pixel on each side, all have alpha 255, so any
//    point inside it samples alpha 255.
// A fully opaque picture gives one opaque piece over the whole; a fully transparent one none.
void meshPicture(const uint8_t* rgba, int width, int height, std::vector<PicturePiece>& out);

// The largest rectangle that is opaque in the sense of the pieces (every point inside samples
// alpha 255), made of opaque pieces of bands that follow one another: what of a picture can
// be drawn as one quad without blending and hides what lies under it. Empty (all zero) where
// the picture has no opaque piece.
PicturePiece largestOpaque(const std::vector<PicturePiece>& pieces);

}  // namespace engine
