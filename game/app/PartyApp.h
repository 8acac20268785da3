#pragma once

#include "engine/Application.h"

// The game's one application object: the start-up entry makes it, the engine drives it.
class PartyApp : public engine::Application {
 public:
  PartyApp();
  ~PartyApp() override;

  bool onLaunchFinished() override;
  void onEnterBackground() override;
  void onEnterForeground() override;
  void initContextAttributes() override;
};
