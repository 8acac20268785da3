#pragma once

#include "engine/Layer.h"
#include "engine/Scene.h"

// The game choice screen: four game buttons in a two-by-two grid. A choice records the game,
// dims the screen, locks the four buttons and brings in the count panel.
class GameScene : public engine::Layer {
 public:
  static engine::Ref<engine::Scene> createScene();
  static engine::Ref<GameScene> create();

  // Tag of the menu that holds the four game buttons.
  static constexpr int kGameMenuTag = 19;

  ~GameScene() override;
  bool init() override;
  const char* className() const override { return "GameScene"; }
  void writeFields(engine::FieldWriter& w) const override;
  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

  void initData();
  void initBG();
  void initGameMenu();
  void menuCallBack(engine::Node* sender);
  void stopScreen();
  void initLayer();
  void activeMenu();

  int winWidth = 0;
  int winHeight = 0;
};
