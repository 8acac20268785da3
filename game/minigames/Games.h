#pragma once

#include <span>

#include "engine/Ref.h"
#include "engine/Scene.h"
#include "game/minigames/PlayFlow.h"

// The four games in one table: what the game choice screen, the count panel, the play flow,
// the monkey and the tests know of each. The games' code reads its own row through
// playFlowConfig; nothing above the games copies what stands here.
struct GameInfo {
  int gameType;  // `gameType`: 1 eggs, 2 radishes, 3 dog, 4 balloons
  engine::Ref<engine::Scene> (*createScene)();
  const char* card;         // its button on the game choice screen, normal and disabled
  const char* cardPressed;  // the same button pressed
  const char* panelBackground;
  PlayFlowConfig flow;
  const char* revealedField;  // the dump field listing the items revealed, in order
  int dartTag;                // the balloon game's dart, or -1
  // A revealed item leaves the window once its actions end (the dog's bones, fetched by
  // the cat or thrown off the top).
  bool revealedLeaves;

  const char* className() const { return flow.className; }
};

// The four games by game number, which is also the order of their buttons.
std::span<const GameInfo> allGames();
// The game of this number, or null.
const GameInfo* gameOfType(int gameType);
// The game whose screen has this class name, or null.
const GameInfo* gameNamed(const char* className);
