#pragma once

#include "engine/DrawList.h"
#include "engine/Geometry.h"

namespace engine {

// Where the advert banner would be on a phone. The app's Java part keeps whether it is
// shown (JavaBridge::adVisible asks it); a platform that draws puts a plain strip in its
// place, so a player sees when the banner would appear.
class AdBanner {
 public:
  static constexpr float kWidth = 540;
  static constexpr float kHeight = 84;

  AdBanner() = default;
  ~AdBanner() = default;
  AdBanner(const AdBanner&) = delete;
  AdBanner& operator=(const AdBanner&) = delete;

  // The strip for a design area, bottom-centred; built again only when the area changes.
  const DrawList& strip(Size design);

  // Colours of the strip, for whoever checks a picture of it.
  static constexpr Color4B kFill{32, 32, 40, 255};
  static constexpr Color4B kBorder{220, 220, 220, 255};
  static constexpr Color4B kText{250, 200, 40, 255};
  static void build(DrawList& out, Size design);

 private:
  DrawList strip_;
  Size builtFor_;
};

}  // namespace engine
