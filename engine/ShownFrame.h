#pragma once

#include <cstdint>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Geometry.h"
#include "engine/Platform.h"

namespace engine {

// Everything that decides a frame's picture besides its draw list's quads: the platform's
// stage, the design size the quads are laid in (the window, the viewport's extent), the
// pictures' density, and whether the advert strip is drawn under the game.
struct FrameSetting {
  FrameStage stage;
  Size design;
  int density = 0;
  bool banner = false;
  bool operator==(const FrameSetting&) const = default;
};

// The picture shown last, remembered so that a frame can be told to look the same without
// drawing it: a still screen is then neither drawn nor presented (low-processor mode, as
// Godot has it). What it keeps are the quads that reach the window, each as its picture's
// serial (0: a plain colour) and its four vertices, compared bit for bit, so the answer is
// exact: a quad wholly outside the window changes no pixel and is left out, wherever it
// goes. Its storage is kept from frame to frame, so that once it has held the busiest screen
// neither remembering nor comparing allocates.
class ShownFrame {
 public:
  // Whether the list, in this setting, draws what was remembered last.
  bool same(const DrawList& list, const FrameSetting& setting) const;
  void remember(const DrawList& list, const FrameSetting& setting);
  // What was shown is lost or spoiled: the next frame is drawn whatever it holds.
  void forget() { valid_ = false; }
  bool remembers() const { return valid_; }

 private:
  bool valid_ = false;
  FrameSetting setting_;
  std::vector<uint64_t> pictures_;  // one a quad
  std::vector<DrawVertex> vertices_;
};

// Whether a quad (its four corners) covers any of the window's rectangle.
bool reachesWindow(const DrawVertex* corners, Size window);

}  // namespace engine
