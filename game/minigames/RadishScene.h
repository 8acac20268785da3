#pragma once

#include <vector>

#include "game/minigames/PlayFlow.h"

// The radish game: radishes planted under a scrolling sky; a pulled one shows whole or as a
// fish.
class RadishScene : public PlayGame<RadishScene, int> {
 public:
  static constexpr int kGameType = 2;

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
