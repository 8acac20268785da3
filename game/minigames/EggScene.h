#pragma once

#include <vector>

#include "game/minigames/PlayFlow.h"

// The egg game: pink and yellow eggs at random places; an opened one lets a bird fly off or
// turns out broken.
class EggScene : public PlayGame<EggScene, bool> {
 public:
  static constexpr int kGameType = 1;

  void writeFields(engine::FieldWriter& w) const override;

  void initBG() override;
  void initEgg();
  void placeItems() override { initEgg(); }

  // Centres of the placed eggs, in placement order; egg i has tag i + 1. On a window too
  // small for all N, fewer than N are placed (see initEgg).
  std::vector<int> placedX;
  std::vector<int> placedY;
  std::vector<int> openedEggs;
  std::vector<int> pinkEggs;
  std::vector<int> yellowEggs;

 protected:
  const std::vector<int>& revealedItems() const override { return openedEggs; }
  void revealItem(int index) override;
};
