#pragma once

#include <vector>

#include "engine/Actions.h"
#include "game/minigames/PlayFlow.h"

// The dog game: bones scattered below the dog's house; a cat fetches a safe bone, a hazard
// makes the dog bark and throws the bone away.
class DogScene : public PlayGame<DogScene, uint8_t> {
 public:
  static constexpr int kGameType = 3;

  void writeFields(engine::FieldWriter& w) const override;

  void initBG() override;
  void initBone();
  void placeItems() override { initBone(); }
  // The dog's periodic animation: the head tilts and the nose swells, every 2.4 s.
  void scheduleCallback(float dt);
  // Restores the resting dog 2 s after a hazard and lets its animation go on.
  void doPause(engine::Node* node);
  // Ends the periodic animation (after the game-over curtain has faded in).
  void doStop();

  std::vector<int> takenBones;

 protected:
  void onBuilt() override;
  const std::vector<int>& revealedItems() const override { return takenBones; }
  void revealItem(int index) override;
  engine::Ref<engine::FiniteTimeAction> curtainAction() override;

 private:
  void runCycle(engine::Node* node, const engine::Ref<engine::Sequence>& cycle);
  engine::Ref<engine::Sequence> headCycle;
  engine::Ref<engine::Sequence> noseCycle;
};
