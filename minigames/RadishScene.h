#pragma once

#include <vector>

#include "minigames/PlayFlow.h"

// The radish game: radishes planted under a scrolling sky; a pulled one shows whole or as a
// fish.
class RadishScene : public PlayScene<int> {
 public:
  static engine::Ref<engine::Scene> createScene();
  static engine::Ref<RadishScene> create();

  RadishScene();
  bool init() override;
  const char* className() const override { return "RadishScene"; }
  void writeFields(engine::FieldWriter& w) const override;

  void initData();
  void initBG();
  void initRadish();

  // Centres of the planted radishes, in planting order; radish i has tag i + 2. On a screen
  // too small for all N, fewer than N are planted (see initRadish).
  std::vector<int> placedX;
  std::vector<int> placedY;
  std::vector<int> pulledRadishes;

 protected:
  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
  engine::Ref<engine::Scene> newGameScene() const override;
  void onPlayBegins() override;
  void onEndGame() override;

 private:
  void pullRadish(int index);
  // A free grid cell for the next radish, or false when none is left.
  bool chooseSpot(int cols, int rows, int& x, int& y) const;
  bool collides(int x, int y) const;
};
