#pragma once

#include "engine/Layer.h"
#include "engine/Scene.h"

// Stands in for a mini-game whose screen is not in the build yet, so that the panel's OK
// still leads somewhere that names the game. Goes away once all four games have landed.
class GamePlaceholder : public engine::Layer {
 public:
  // A scene holding one placeholder that calls itself by the game's class name.
  static engine::Ref<engine::Scene> createScene(const char* gameClassName);

  const char* className() const override { return name_; }

 private:
  const char* name_ = "";
};
