#pragma once

#include <vector>

#include "minigames/PlayFlow.h"

// The egg game: pink and yellow eggs at random places; an opened one lets a bird fly off or
// turns out broken.
class EggScene : public PlayScene<bool> {
 public:
  static engine::Ref<engine::Scene> createScene();
  static engine::Ref<EggScene> create();

  EggScene();
  bool init() override;
  const char* className() const override { return "EggScene"; }
  void writeFields(engine::FieldWriter& w) const override;

  void initData();
  void initBG();
  void initEgg();

  // Centres of the placed eggs, in placement order; egg i has tag i + 1. On a window too
  // small for all N, fewer than N are placed (see initEgg).
  std::vector<int> placedX;
  std::vector<int> placedY;
  std::vector<int> openedEggs;
  std::vector<int> pinkEggs;
  std::vector<int> yellowEggs;

 protected:
  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
  engine::Ref<engine::Scene> newGameScene() const override;

 private:
  void openEgg(int index);
  // A centre for the next egg that keeps the spacing rule, or false when none is left.
  bool chooseSpot(int cols, int rows, int& x, int& y) const;
  bool collides(int x, int y) const;
};
