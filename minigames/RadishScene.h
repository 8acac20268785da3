#pragma once

#include <vector>

#include "minigames/PlayFlow.h"

// The radish game: radishes planted under a scrolling sky; a pulled one shows whole or as a
// fish.
class RadishScene : public PlayGame<RadishScene, int> {
 public:
  static constexpr const char* kClassName = "RadishScene";
  static constexpr PlayFlowConfig kFlow{
      {1, 30, 31, 34, 37, 38},
      BackCorner::TopRight,
      {PlayField::safeCount, PlayField::hazardCount, PlayField::drawOrder, PlayField::winWidth,
       PlayField::winHeight, PlayField::playState, PlayField::hazardsFound},
      true,
      2,
      HitArea::FixedRect,
      false};

  void writeFields(engine::FieldWriter& w) const override;

  void initBG() override;
  void initRadish();
  void placeItems() override { initRadish(); }

  // Centres of the planted radishes, in planting order; radish i has tag i + 2. On a screen
  // too small for all N, fewer than N are planted (see initRadish).
  std::vector<int> placedX;
  std::vector<int> placedY;
  std::vector<int> pulledRadishes;

 protected:
  const std::vector<int>& revealedItems() const override { return pulledRadishes; }
  void revealItem(int index) override;
  void onPlayBegins() override;
  void onEndGame() override;
};
