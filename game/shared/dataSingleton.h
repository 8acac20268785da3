#pragma once

#include "engine/Geometry.h"
#include "engine/Layer.h"

// The most items a game deals: the count panel lets the two counts add up to this and no
// more.
inline constexpr int kMaxItems = 20;

// The one process-wide record through which the screens hand on what was decided: the
// window size (title screen), the chosen game (game choice screen) and the two counts (count
// panel). It derives from the engine's layer as the screens do, but nothing uses it as one:
// it is never initialised as a layer, never added to a scene and never drawn.
class dataSingleton : public engine::Layer {
 public:
  // The record, made on first use and never freed: it lives as long as the process.
  static dataSingleton* getInstance();
  // Null until the first getInstance.
  static dataSingleton* m_pInstance;

  ~dataSingleton() override;
  bool init() override;

  // Each 0..kMaxItems, and so is their sum.
  int safeCount = 0;
  int hazardCount = 0;
  engine::Size winSize;
  // 1 eggs, 2 radishes, 3 dog, 4 balloons.
  int gameType = 0;
};

// The record's fields, as dumps show them beside the scene tree and the monkey checks them;
// false while there is no record (before the title screen made it).
bool writeSharedFields(engine::FieldWriter& w);
