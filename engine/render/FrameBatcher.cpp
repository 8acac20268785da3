#include "engine/render/FrameBatcher.h"

#include <algorithm>

#include "engine/Texture.h"

namespace engine {
namespace {

bool sameColour(const DrawVertex* v) {
  for (int i = 1; i < 4; ++i) {
    if (v[i].r != v[0].r || v[i].g != v[0].g || v[i].b != v[0].b || v[i].a != v[0].a) return false;
  }
  return true;
}

// Exact at both ends, so that a piece's edge on its quad's edge is that edge; and equal
// inputs give equal outputs, so that two pieces that meet share their edge exactly.
float lerp(float a, float b, float t) {
  return (1 - t) * a + t * b;
}

// Opaque parts smaller than these (in design pixels, each way) save less filling than the
// edges they add cost, since a rasteriser pays for every block that an edge crosses: a
// picture's opaque middle to draw apart from its edges, and a cover to cut what lies under it.
constexpr float kMinSolid = 100;
constexpr float kMinCover = 32;
// Opaque parts up to this area (design pixels) are drawn blended where that saves calls.
constexpr float kBlendedOpaqueArea = 200 * 200;
// Cutting one part into more than this many is not worth the triangles.
constexpr size_t kMaxCuts = 32;

}  // namespace

// An axial part's corners are bottom-left, bottom-right, top-left, top-right on the screen:
// v[0] is at (x0, y0) and v[3] at (x1, y1), each with the texture coordinates there.
FrameBatcher::Part FrameBatcher::axialPart(const Box& b, float ul, float ur, float vb, float vt,
                                           const Part& like) {
  const DrawVertex& k = like.v[0];
  return {{{b.x0, b.y0, ul, vb, k.r, k.g, k.b, k.a},
           {b.x1, b.y0, ur, vb, k.r, k.g, k.b, k.a},
           {b.x0, b.y1, ul, vt, k.r, k.g, k.b, k.a},
           {b.x1, b.y1, ur, vt, k.r, k.g, k.b, k.a}},
          like.name,
          like.fill,
          like.blend,
          like.source};
}

void FrameBatcher::clear() {
  vertices_.clear();
  draws_.clear();
}

void FrameBatcher::add(uint32_t texture, uint32_t first, uint32_t count, Fill fill, bool blend) {
  while (count > 0) {
    if (!draws_.empty()) {
      Draw& last = draws_.back();
      if (last.texture == texture && last.blend == blend &&
          last.firstQuad + last.quadCount == first && last.quadCount < kMaxQuadsPerDraw) {
        // One call for the run: the more general fill if its parts differ.
        const uint32_t take = std::min(count, kMaxQuadsPerDraw - last.quadCount);
        last.quadCount += take;
        if (last.fill != fill) last.fill = Fill::kTintedPicture;
        first += take;
        count -= take;
        continue;
      }
    }
    const uint32_t take = std::min(count, kMaxQuadsPerDraw);
    draws_.push_back({texture, first, take, fill, blend});
    first += take;
    count -= take;
  }
}

void FrameBatcher::keepUncovered(const Part& part, const Box* cover, size_t covers,
                                 std::vector<Part>& out) {
  work_.clear();
  work_.push_back(part);
  for (size_t c = 0; c < covers && work_.size() < kMaxCuts; ++c) {
    const Box o = cover[c];
    next_.clear();
    for (const Part& f : work_) {
      const Box b = {f.v[0].x, f.v[0].y, f.v[3].x, f.v[3].y};
      if (o.x1 <= b.x0 || o.x0 >= b.x1 || o.y1 <= b.y0 || o.y0 >= b.y1) {
        next_.push_back(f);
        continue;
      }
      // What lies above and below the cover, then left and right of it between.
      auto keep = [&](float x0, float y0, float x1, float y1) {
        const float ul = lerp(f.v[0].u, f.v[1].u, (x0 - b.x0) / (b.x1 - b.x0));
        const float ur = lerp(f.v[0].u, f.v[1].u, (x1 - b.x0) / (b.x1 - b.x0));
        const float vb = lerp(f.v[0].v, f.v[2].v, (y0 - b.y0) / (b.y1 - b.y0));
        const float vt = lerp(f.v[0].v, f.v[2].v, (y1 - b.y0) / (b.y1 - b.y0));
        next_.push_back(axialPart({x0, y0, x1, y1}, ul, ur, vb, vt, f));
      };
      const float my0 = std::max(b.y0, o.y0), my1 = std::min(b.y1, o.y1);
      if (b.y1 > o.y1) keep(b.x0, o.y1, b.x1, b.y1);
      if (b.y0 < o.y0) keep(b.x0, b.y0, b.x1, o.y0);
      if (b.x0 < o.x0) keep(b.x0, my0, o.x0, my1);
      if (b.x1 > o.x1) keep(o.x1, my0, b.x1, my1);
    }
    std::swap(work_, next_);
  }
  out.insert(out.end(), work_.begin(), work_.end());
}

void FrameBatcher::cutUnderCovers(const Part* pieces, size_t count) {
  // The covers that reach the quad at all, to the front of the list.
  float qx0 = count ? pieces[0].v[0].x : 0, qx1 = qx0;
  float qy0 = count ? pieces[0].v[0].y : 0, qy1 = qy0;
  for (size_t i = 0; i < count; ++i) {
    qx0 = std::min(qx0, pieces[i].v[0].x);
    qy0 = std::min(qy0, pieces[i].v[0].y);
    qx1 = std::max(qx1, pieces[i].v[3].x);
    qy1 = std::max(qy1, pieces[i].v[3].y);
  }
  size_t reach = 0;
  for (size_t c = 0; c < covers_.size(); ++c) {
    const Box& o = covers_[c];
    if (o.x1 <= qx0 || o.x0 >= qx1 || o.y1 <= qy0 || o.y0 >= qy1) continue;
    std::swap(covers_[c], covers_[reach++]);
  }
  // Blended pieces first: drawn in reverse, the quad's opaque pieces then come first.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < count; ++i) {
      if (pieces[i].blend == (pass == 0)) keepUncovered(pieces[i], covers_.data(), reach, parts_);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const Part& p = pieces[i];
    if (p.blend) continue;
    const Box b = {p.v[0].x, p.v[0].y, p.v[3].x, p.v[3].y};
    if (b.x1 - b.x0 >= kMinCover && b.y1 - b.y0 >= kMinCover) covers_.push_back(b);
  }
}

void FrameBatcher::appendNamed(const DrawList& list, Shortcuts shortcuts, Range range,
                               Backdrop backdrop) {
  const std::vector<DrawVertex>& in = list.vertices();
  const std::vector<DrawBatch>& batches = list.batches();
  parts_.clear();
  covers_.clear();
  // From the top down, so that each quad is cut by the opaque pieces over it.
  for (size_t bi = batches.size(); bi-- > 0;) {
    const DrawBatch& batch = batches[bi];
    const Texture* texture = batch.texture;
    const uint32_t name = names_[bi].name;
    const uint32_t source = uint32_t(bi);
    for (uint32_t q = batch.firstQuad + batch.quadCount; q-- > batch.firstQuad;) {
      if (q < range.first || q >= range.end) continue;
      const DrawVertex* v = &in[size_t(q) * 4];
      if (shortcuts == Shortcuts::kNone) {
        parts_.push_back({{v[0], v[1], v[2], v[3]}, name, Fill::kTintedPicture, true, source});
        continue;
      }
      const bool full = v[0].a == 255 && v[1].a == 255 && v[2].a == 255 && v[3].a == 255;
      const bool white = full && sameColour(v) && v[0].r == 255 && v[0].g == 255 && v[0].b == 255;
      const Fill fill = !texture ? Fill::kColour : white ? Fill::kPicture : Fill::kTintedPicture;
      const bool opaque = full && (!texture || texture->isOpaque());
      const bool axial = shortcuts == Shortcuts::kAll && onAxes(v) && sameColour(v);
      if (!axial) {
        parts_.push_back({{v[0], v[1], v[2], v[3]}, name, fill, !opaque, source});
        continue;
      }

      // Its pieces on the screen, each with its corners in screen order (see keepUncovered).
      pieces_.clear();
      auto piece = [&](float l, float r, float bottom, float top, bool solid) {
        // x follows u along the quad's bottom edge, y follows v along its left edge.
        float xl = lerp(v[0].x, v[1].x, (l - v[0].u) / (v[1].u - v[0].u));
        float xr = lerp(v[0].x, v[1].x, (r - v[0].u) / (v[1].u - v[0].u));
        float yb = lerp(v[0].y, v[2].y, (bottom - v[0].v) / (v[2].v - v[0].v));
        float yt = lerp(v[0].y, v[2].y, (top - v[0].v) / (v[2].v - v[0].v));
        if (xl > xr) {
          std::swap(xl, xr);
          std::swap(l, r);
        }
        if (yb > yt) {
          std::swap(yb, yt);
          std::swap(bottom, top);
        }
        Part like = {{v[0], v[1], v[2], v[3]}, name, fill, !solid, source};
        pieces_.push_back(axialPart({xl, yb, xr, yt}, l, r, bottom, top, like));
      };
      const float u0 = v[0].u, u1 = v[1].u, vb = v[0].v, vt = v[2].v;
      if (u0 == u1 || vb == vt) {
        // One row or column of the picture stretched over the quad: drawn as it is.
        parts_.push_back({{v[0], v[1], v[2], v[3]}, name, fill, !opaque, source});
        continue;
      }
      if (opaque || !texture || !texture->piecesKnown()) {
        piece(u0, u1, vb, vt, opaque);
      } else {
        // What of the picture can show, in the quad; and its large opaque middles, cut out of
        // that and drawn without blending. Small pieces are left in the blended part: every
        // edge costs the rasteriser partly covered blocks, which a small piece does not
        // repay.
        const float w = float(texture->width()), h = float(texture->height());
        const float uMin = std::min(u0, u1), uMax = std::max(u0, u1);
        const float vMin = std::min(vb, vt), vMax = std::max(vb, vt);
        // Clipped to the quad, a piece takes the quad's own coordinates, so that its edge is
        // the quad's there.
        const bool forward = u0 < u1;
        const bool down = vb > vt;
        auto clipped = [&](int x0, int y0, int x1, int y1, bool solid) {
          const float pu0 = std::max(float(x0) / w, uMin), pu1 = std::min(float(x1) / w, uMax);
          const float pv0 = std::max(float(y0) / h, vMin), pv1 = std::min(float(y1) / h, vMax);
          if (pu0 >= pu1 || pv0 >= pv1) return;
          piece(forward ? pu0 : pu1, forward ? pu1 : pu0, down ? pv1 : pv0, down ? pv0 : pv1,
                solid);
        };
        const PicturePiece& shown = texture->shownBounds();
        clipped(shown.x0, shown.y0, shown.x1, shown.y1, false);
        const PicturePiece& core = texture->opaqueCore();
        const int large = int(kMinSolid) * texture->density();
        if (full && pieces_.size() == 1 && core.x1 - core.x0 >= large &&
            core.y1 - core.y0 >= large) {
          const Part edges = pieces_[0];
          pieces_.clear();
          clipped(core.x0, core.y0, core.x1, core.y1, true);
          if (!pieces_.empty()) {
            const Box middle = {pieces_[0].v[0].x, pieces_[0].v[0].y, pieces_[0].v[3].x,
                                pieces_[0].v[3].y};
            keepUncovered(edges, &middle, 1, pieces_);
          } else {
            pieces_.push_back(edges);
          }
        }
      }

      cutUnderCovers(pieces_.data(), pieces_.size());
    }
  }
  if (backdrop.name) {
    const float w = backdrop.size.width, h = backdrop.size.height;
    const Part whole = {{{0, 0, 0, 0, 255, 255, 255, 255},
                         {w, 0, 1, 0, 255, 255, 255, 255},
                         {0, h, 0, 1, 255, 255, 255, 255},
                         {w, h, 1, 1, 255, 255, 255, 255}},
                        backdrop.name,
                        Fill::kPicture,
                        false,
                        kOwn};
    if (shortcuts == Shortcuts::kAll)
      cutUnderCovers(&whole, 1);
    else
      parts_.push_back(whole);
  }

  emitInRuns();
}

void FrameBatcher::emitInRuns() {
  runs_.clear();
  // As many runs as parts at most: grown with the parts, and never again in a frame whose
  // parts fit.
  if (runs_.capacity() < parts_.capacity()) runs_.reserve(parts_.capacity());
  nextPart_.reserve(parts_.capacity());
  nextPart_.assign(parts_.size(), kEnd);
  // In drawing order (parts_ is from the top down).
  for (size_t i = parts_.size(); i-- > 0;) {
    const Part& p = parts_[i];
    Box b = {p.v[0].x, p.v[0].y, p.v[0].x, p.v[0].y};
    for (const DrawVertex& c : p.v) {
      b.x0 = std::min(b.x0, c.x);
      b.y0 = std::min(b.y0, c.y);
      b.x1 = std::max(b.x1, c.x);
      b.y1 = std::max(b.y1, c.y);
    }
    size_t join = runs_.size();
    const size_t stop = runs_.size() > kRunsLookedBack ? runs_.size() - kRunsLookedBack : 0;
    for (size_t r = runs_.size(); r-- > stop;) {
      const Run& run = runs_[r];
      // A small opaque part may be drawn blended with its texture's blended run: over an
      // opaque source, (ONE, ONE_MINUS_SRC_ALPHA) gives the source exactly, and the two
      // calls that switching blending off and on again would take cost more than blending
      // its few pixels.
      const bool smallOpaque = !p.blend && (b.x1 - b.x0) * (b.y1 - b.y0) <= kBlendedOpaqueArea;
      if (run.name == p.name && (run.blend == p.blend || (run.blend && smallOpaque))) {
        join = r;
        break;
      }
      // Parts that only touch may share the pixels along their edge: kept in order too.
      const Box& o = run.bounds;
      if (!(o.x1 < b.x0 || o.x0 > b.x1 || o.y1 < b.y0 || o.y0 > b.y1)) break;
    }
    if (join == runs_.size()) {
      runs_.push_back({p.name, p.blend, p.fill, b, uint32_t(i), uint32_t(i)});
      continue;
    }
    Run& run = runs_[join];
    nextPart_[run.tail] = uint32_t(i);
    run.tail = uint32_t(i);
    if (run.fill != p.fill) run.fill = Fill::kTintedPicture;
    run.bounds = {std::min(run.bounds.x0, b.x0), std::min(run.bounds.y0, b.y0),
                  std::max(run.bounds.x1, b.x1), std::max(run.bounds.y1, b.y1)};
  }
  for (const Run& run : runs_) {
    for (uint32_t i = run.head; i != kEnd; i = nextPart_[i]) {
      const Part& p = parts_[i];
      const uint32_t quad = quadCount();
      if (p.source == kOwn || (names_[p.source].su == 1 && names_[p.source].sv == 1 &&
                               names_[p.source].u0 == 0 && names_[p.source].v0 == 0)) {
        vertices_.insert(vertices_.end(), p.v, p.v + 4);
      } else {
        // Cut and pieced in the picture's own coordinates; drawn from its rectangle of the
        // atlas.
        const Sampled& s = names_[p.source];
        for (DrawVertex c : p.v) {
          c.u = s.u0 + c.u * s.su;
          c.v = s.v0 + c.v * s.sv;
          vertices_.push_back(c);
        }
      }
      add(p.name, quad, 1, run.fill, run.blend);
    }
  }
}

}  // namespace engine
