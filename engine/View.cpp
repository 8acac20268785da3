/*
 * Keeps a view's frame and requested size and derives the design size and scale from them;
 * creation and every new request both end in apply(), while the context attributes are shared by
 * all views.
 */
#include "engine/View.h"

#include <cmath>

#include "engine/Stage.h"

namespace engine {
namespace {
ContextAttributes gAttributes;
}

Ref<View> View::create(const std::string& name, const Rect& rect, float zoom) {
  auto v = make<View>();
  v->name_ = name;
  v->zoom_ = zoom;
  v->frame_ = rect.size;
  // With the default ShowAll policy this gives a scale of 1 until a design resolution is set.
  v->requested_ = rect.size;
  v->apply();
  return v;
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
  requested_ = {width, height};
  policy_ = policy;
  apply();
}

void View::apply() {
  // Non-positive sizes count as 1, so no division below is by zero.
  const float fw = frame_.width > 0 ? frame_.width : 1;
  const float fh = frame_.height > 0 ? frame_.height : 1;
  const float rw = requested_.width > 0 ? requested_.width : 1;
  const float rh = requested_.height > 0 ? requested_.height : 1;
  switch (policy_) {
    case ResolutionPolicy::FixedWidth:
      design_ = fixedWidthDesignSize({fw, fh}, rw);
      scaleX_ = scaleY_ = fw / rw;
      break;
    case ResolutionPolicy::FixedHeight: {
      const float s = fh / rh;
      // Rounded up so the design spans the whole frame: 1125x2436 at height 960 gives 443.3, so
      // 444.
      design_ = {std::ceil(fw / s), rh};
      scaleX_ = scaleY_ = s;
      break;
    }
    case ResolutionPolicy::ShowAll: {
      design_ = {rw, rh};
      // The smaller ratio lets both sides fit: 1080x1920 over 540x1200 takes 1.6, not 2.
      const float s = std::min(fw / rw, fh / rh);
      scaleX_ = scaleY_ = s;
      break;
    }
  }
}

void View::setContextAttributes(const ContextAttributes& a) {
  gAttributes = a;
}
ContextAttributes View::contextAttributes() {
  return gAttributes;
}

}  // namespace engine
