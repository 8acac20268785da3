#pragma once

#include <cstdint>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Geometry.h"

namespace engine {

class Texture;

// A frame's quads gathered from one or more draw lists (the scene, then the platform's own
// overlay) into the single vertex array the GPU receives, and the draw calls over it. The
// renderer names each texture (its GPU handle), so two lists whose batches meet on the same
// texture share one call; a batch longer than 16-bit indices can reach is split.
//
// On a phone most of a frame's cost is filling pixels, so the batcher leaves out what it can
// tell will not show:
// - A quad of a picture whose pixels are known is drawn as the pieces of the picture that
//   can show (Texture::pieces): nothing where the picture is clear, its opaque middles
//   without blending, only its edges blended.
// - What lies under an opaque piece drawn after it, on the screen's axes, is cut away, so the
//   background is not filled where a sprite hides it.
// A piece shows the same part of its picture as the whole quad did there; only the texture
// coordinates, interpolated over another shape, can round differently and move a colour by a
// level.
//
// Each call costs the same whatever it draws (on WebGL far more than its pixels on a busy
// moment), so a part is drawn with an earlier run of parts that use the same texture and
// blending when nothing between that run and it overlaps it on the screen: where two parts
// do not overlap, the order they are drawn in changes no pixel. Pictures drawn from one
// atlas then take one call between what lies over them.
class FrameBatcher {
 public:
  // 65536 vertices: what an unsigned short index reaches. Each call's vertices start at its
  // own offset, so the limit is per call, not per frame.
  static constexpr uint32_t kMaxQuadsPerDraw = 16384;

  // What a call's fragments compute: a picture as it is, a picture times the vertex colour
  // (its opacity), or the vertex colour alone.
  enum class Fill : uint8_t { kPicture, kTintedPicture, kColour };

  // Which shortcuts to take: none (every quad whole, blended and tinted: the reference),
  // those that change no pixel (opaque quads without blending, the lightest fill), or all
  // (also the pieces and the cutting).
  enum class Shortcuts : uint8_t { kNone, kExact, kAll };

  struct Draw {
    uint32_t texture;  // the renderer's name for the picture (a GPU texture)
    uint32_t firstQuad;
    uint32_t quadCount;
    Fill fill;
    bool blend;  // false where the call hides what is under it
  };

  void clear();

  // Where a picture's texture coordinates land in the texture its name stands for: the same
  // (a texture of its own), or a rectangle of it (an atlas), u0 + u * su and v0 + v * sv.
  struct Sampled {
    uint32_t name;
    float u0 = 0, v0 = 0, su = 1, sv = 1;
  };
  static Sampled sampled(uint32_t name) { return {name}; }
  static Sampled sampled(const Sampled& s) { return s; }

  // nameOf(const Texture*) gives the renderer's name (or a Sampled); null stands for a plain
  // colour.
  template <class NameOf>
  void append(const DrawList& list, NameOf&& nameOf, Shortcuts shortcuts = Shortcuts::kAll) {
    append(list, nameOf, shortcuts, {0, uint32_t(list.quadCount())}, {});
  }
  // Quads [first, end) of the list alone. A backdrop (a picture that already holds what the
  // quads under `first` drew, over the whole design area, its rows from the bottom) is drawn
  // under them, opaque.
  struct Range {
    uint32_t first, end;
  };
  struct Backdrop {
    uint32_t name = 0;  // 0: none
    Size size;
  };
  template <class NameOf>
  void append(const DrawList& list, NameOf&& nameOf, Shortcuts shortcuts, Range range,
              Backdrop backdrop) {
    names_.clear();
    for (const DrawBatch& b : list.batches()) names_.push_back(sampled(nameOf(b.texture)));
    appendNamed(list, shortcuts, range, backdrop);
  }

  const std::vector<DrawVertex>& vertices() const { return vertices_; }
  const std::vector<Draw>& draws() const { return draws_; }
  uint32_t quadCount() const { return uint32_t(vertices_.size() / 4); }

 private:
  // A quad to draw: its corners, in drawing order or, for one on the screen's axes, in screen
  // order (see axialPart), so that it can be cut.
  struct Part {
    DrawVertex v[4];
    uint32_t name;
    Fill fill;
    bool blend;
    uint32_t source;  // its batch in names_, for where its coordinates land; kOwn: as they are
  };
  static constexpr uint32_t kOwn = ~0u;
  struct Box {
    float x0, y0, x1, y1;
  };
  // A part over the box, with the given texture coordinates at its edges, drawn as `like` is.
  static Part axialPart(const Box& box, float ul, float ur, float vb, float vt, const Part& like);
  void appendNamed(const DrawList& list, Shortcuts shortcuts, Range range, Backdrop backdrop);
  void cutUnderCovers(const Part* pieces, size_t count);
  void add(uint32_t texture, uint32_t first, uint32_t count, Fill fill, bool blend);
  // Keeps what of the part lies outside every cover, as parts.
  void keepUncovered(const Part& part, const Box* covers, size_t count, std::vector<Part>& out);

  std::vector<DrawVertex> vertices_;
  std::vector<Draw> draws_;
  std::vector<Sampled> names_;     // the current list's batches' names
  std::vector<Part> parts_;        // the current list's, from the top down
  std::vector<Part> pieces_;       // one quad's, before cutting
  std::vector<Part> work_, next_;  // cutting's scratch
  std::vector<Box> covers_;        // opaque pieces met so far, from the top down
  std::vector<Box> solids_;        // one quad's opaque middles
  // The current list's parts gathered into runs (see above): each run's parts are linked
  // through next_, in drawing order.
  struct Run {
    uint32_t name;
    bool blend;
    Fill fill;
    Box bounds;  // of all its parts
    uint32_t head, tail;
  };
  static constexpr size_t kRunsLookedBack = 16;
  static constexpr uint32_t kEnd = ~0u;
  void emitInRuns();
  std::vector<Run> runs_;
  std::vector<uint32_t> nextPart_;
};

}  // namespace engine
