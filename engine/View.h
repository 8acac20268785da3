#pragma once

#include <string>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

enum class ResolutionPolicy {
  // The design width is kept; the design height follows the screen's aspect ratio.
  FixedWidth,
  // The design height is kept; the width follows.
  FixedHeight,
  // Both are kept; the picture is letterboxed.
  ShowAll,
};

// Bits of the rendering surface, in the order the platform asks for them.
struct ContextAttributes {
  int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// The view: the device's screen in pixels and the design resolution laid over it.
class View : public RefCounted {
 public:
  static Ref<View> create(const std::string& name, const Rect& rect, float zoom = 1.0f);

  const std::string& name() const { return name_; }
  float zoom() const { return zoom_; }
  Size frameSize() const { return frame_; }

  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  // The design size after the policy: what the screens call the window size.
  Size designSize() const { return design_; }
  ResolutionPolicy policy() const { return policy_; }
  // Screen pixels per design pixel.
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }

  static void setContextAttributes(const ContextAttributes& a);
  static ContextAttributes contextAttributes();

 private:
  void apply();
  std::string name_;
  float zoom_ = 1;
  Size frame_{540, 960};
  Size requested_{540, 960};
  Size design_{540, 960};
  ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
  float scaleX_ = 1, scaleY_ = 1;
};

}  // namespace engine
