#pragma once

#include <cstdint>

#include "engine/Geometry.h"

// What the window test's app shows and where (design pixels, origin bottom-left): shared by
// the app that draws it and the test that reads it back from the screenshots.
namespace desktop_test {

struct Rgba {
  uint8_t r, g, b, a;
};

inline constexpr float kDesignWidth = 540;
// The backgrounds are made tall enough for the tallest design area a test asks for.
inline constexpr float kTallestDesign = 1200;

inline constexpr Rgba kBackground{30, 60, 200, 255};
inline constexpr Rgba kSecondBackground{200, 40, 160, 255};
// The quarters picture, 64 x 64, drawn at scale 2 so each quarter is 64 design pixels wide.
inline constexpr Rgba kTopLeft{230, 30, 30, 255};
inline constexpr Rgba kTopRight{30, 200, 60, 255};
inline constexpr Rgba kBottomLeft{250, 250, 250, 255};
inline constexpr Rgba kBottomRight{250, 220, 0, 255};
inline constexpr Rgba kOrange{255, 128, 0, 255};
inline constexpr Rgba kRed{255, 0, 0, 255};
inline constexpr Rgba kGreen{0, 255, 0, 255};
// Straight alpha: white at a quarter cover.
inline constexpr Rgba kGlass{255, 255, 255, 64};
inline constexpr Rgba kHiddenGreen{0, 255, 0, 0};

inline constexpr engine::Vec2 kQuartersAt{120, 780};    // centre, scale 2
inline constexpr engine::Vec2 kTurnedAt{400, 780};      // a parent turned 90 degrees clockwise
inline constexpr engine::Vec2 kCornerAt{0, 100};        // a 40 x 40 sprite anchored bottom-left
inline constexpr engine::Vec2 kFadedAt{270, 500};       // 60 x 60 red at opacity 128
inline constexpr engine::Vec2 kGlassAt{120, 500};       // 60 x 60 of kGlass
inline constexpr engine::Vec2 kHiddenAt{420, 500};      // 60 x 60 green, not visible
inline constexpr engine::Vec2 kEdgeAt{170, 300};        // 2 x 1 texels anchored bottom-left
inline constexpr float kEdgeScale = 100;                // so 200 x 100 design pixels
inline constexpr engine::Vec2 kFadeButton{100, 200};    // a touch here fades to the plain scene
inline constexpr engine::Vec2 kHideAdButton{440, 200};  // a touch here hides the banner

}  // namespace desktop_test
