#pragma once

#include "engine/Layer.h"
#include "engine/Scene.h"

// The title screen: the two title words fall in one after the other with the title sound,
// the music plays once, and the start button leads to the game choice screen.
class HelloWorld : public engine::Layer {
 public:
  static engine::Ref<engine::Scene> createScene();
  static engine::Ref<HelloWorld> create();

  ~HelloWorld() override;
  bool init() override;
  const char* className() const override { return "HelloWorld"; }
  void writeFields(engine::FieldWriter& w) const override;
  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

  void initData();
  void initBG();
  void initMenu();
  void menuCallBack(engine::Node* sender);
  void soundPlay();

  int winWidth = 0;
  int winHeight = 0;
};
