#pragma once

#include <vector>

#include "engine/Actions.h"
#include "minigames/PlayFlow.h"

// The dog game: bones scattered below the dog's house; a cat fetches a safe bone, a hazard
// makes the dog bark and throws the bone away.
class DogScene : public PlayScene<uint8_t> {
 public:
  static engine::Ref<engine::Scene> createScene();
  static engine::Ref<DogScene> create();

  DogScene();
  bool init() override;
  const char* className() const override { return "DogScene"; }
  void writeFields(engine::FieldWriter& w) const override;

  void initData();
  void initBG();
  void initBone();
  // The dog's periodic animation: the head tilts and the nose swells, every 2.4 s.
  void scheduleCallback(float dt);
  // Restores the resting dog 2 s after a hazard and lets its animation go on.
  void doPause(engine::Node* node);
  // Ends the periodic animation (after the game-over curtain has faded in).
  void doStop();

  std::vector<int> takenBones;

 protected:
  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
  engine::Ref<engine::Scene> newGameScene() const override;
  engine::Ref<engine::FiniteTimeAction> curtainAction() override;

 private:
  void takeBone(int index);
  void runCycle(engine::Node* node, const engine::Ref<engine::Sequence>& cycle);
  engine::Ref<engine::Sequence> headCycle;
  engine::Ref<engine::Sequence> noseCycle;
  int boneCount() const { return safeCount + hazardCount; }
};
