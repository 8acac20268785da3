#pragma once

#include <array>
#include <vector>

#include "minigames/PlayFlow.h"

// The balloon game: balloons on a grid of 20 slots; a touch throws the dart, and the burst
// balloon shows a doll, trash or a banana.
class BalloonScene : public PlayScene<uint8_t> {
 public:
  static constexpr int kSlots = 20;
  static constexpr int kColours = 5;
  static constexpr int kDartTag = 30;

  static engine::Ref<engine::Scene> createScene();
  static engine::Ref<BalloonScene> create();

  BalloonScene();
  bool init() override;
  const char* className() const override { return "BalloonScene"; }
  void writeFields(engine::FieldWriter& w) const override;

  void initData();
  void setBalloon();
  void shuffle();
  void initBG();
  void initBalloon();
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
  void initVibrate();
  void runShake();
  void setParticle(engine::Node* node);

  std::vector<int> slotOrder;  // the slot numbers 1..20 in shuffled order
  std::vector<int> slotX;
  std::vector<int> slotY;
  std::vector<int> poppedBalloons;
  // List c holds the balloons shown with picture c + 1, in placement order.
  std::array<std::vector<int>, kColours> balloonsByColour;

 protected:
  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
  engine::Ref<engine::Scene> newGameScene() const override;

 private:
  void throwAt(int index);
  // N, or the slots there are if a count ever asked for more.
  int balloonCount() const;
};
