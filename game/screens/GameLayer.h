#pragma once

#include "engine/Layer.h"

namespace engine {
class Menu;
}

// The count panel over the dimmed game choice screen: two rows of minus, count and plus for
// the safe and the hazard count (each from 0, the two together at most kMaxItems), OK to
// start the chosen game and cancel to choose again.
class GameLayer : public engine::Layer {
 public:
  static engine::Ref<GameLayer> create();

  // Button and picture tags.
  static constexpr int kOkTag = 11;
  static constexpr int kSafePlusTag = 12;
  static constexpr int kSafeMinusTag = 13;
  static constexpr int kHazardPlusTag = 14;
  static constexpr int kHazardMinusTag = 15;
  static constexpr int kSafeNumberTag = 16;
  static constexpr int kHazardNumberTag = 17;
  static constexpr int kCancelTag = 18;

  ~GameLayer() override;
  bool init() override;
  const char* className() const override { return "GameLayer"; }
  void writeFields(engine::FieldWriter& w) const override;

  void initBG();
  void initData();
  // Builds the rows the first time, then brings their buttons' states up to the counts.
  void initMenu();
  void initNumber();
  void menuCallBack(engine::Node* sender);
  void changePlusNumber();
  void changeMinusNumber();
  void changePlusNumber_2();
  void changeMinusNumber_2();

  int centerX = 0;
  int centerY = 0;

 private:
  engine::Menu* addCountRow(int plusTag, int minusTag, int y);
  void showCount(int pictureTag, int count);

  // The two count rows, children of the panel, kept to update their buttons in place.
  engine::Menu* safeRow_ = nullptr;
  engine::Menu* hazardRow_ = nullptr;
};
