#pragma once

#include <array>
#include <vector>

#include "game/minigames/PlayFlow.h"

// The balloon game: balloons on a grid of 20 slots; a touch throws the dart, and the burst
// balloon shows a doll, trash or a banana.
class BalloonScene : public PlayGame<BalloonScene, uint8_t> {
 public:
  static constexpr int kSlots = 20;
  static constexpr int kColours = 5;
  static constexpr int kDartTag = 30;
  static constexpr int kGameType = 4;

  void writeFields(engine::FieldWriter& w) const override;

  void setBalloon();
  void shuffle();
  void initBG() override;
  void initBalloon();
  void placeItems() override { initBalloon(); }
  void initDart();
  void removeDart();

  // Steps of the throw and the burst.
  void setTouchFalse();
  void setTouchTrue();
  void balloonpop(engine::Node* node);
  void spriteChange(engine::Node* node);
  void spriteChangeFail(engine::Node* node);
  void balloonSound();
  void balloonPopSound();
  void setParticle(engine::Node* node);

  std::vector<int> slotOrder;  // the slot numbers 1..20 in shuffled order
  std::vector<int> slotX;
  std::vector<int> slotY;
  std::vector<int> poppedBalloons;
  // List c holds the balloons shown with picture c + 1, in placement order.
  std::array<std::vector<int>, kColours> balloonsByColour;

 protected:
  void buildSteps() override;
  const std::vector<int>& revealedItems() const override { return poppedBalloons; }
  // Throws the dart at balloon i.
  void revealItem(int index) override;
};
