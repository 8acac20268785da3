#pragma once

#include <string>
#include <vector>

#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "tests/support/EngineFixture.h"

namespace enginetest {

// A picture of a given size that needs no file; the name is what a dump would show.
inline engine::Ref<engine::Texture> picture(int w, int h, const std::string& name = "test.png") {
  return engine::make<engine::Texture>(name, w, h, std::vector<uint8_t>{}, false);
}

// A node that counts its own destruction, to see what the engine lets go of.
class CountedNode : public engine::Node {
 public:
  explicit CountedNode(int* destroyed) : destroyed_(destroyed) {}
  ~CountedNode() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// The fixture with a running scene that holds one plain layer.
class RunningScene : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    root = engine::Scene::create();
    layer = engine::Layer::create();
    root->addChild(layer);
    run(root);
  }
  engine::Ref<engine::Scene> root;
  engine::Ref<engine::Layer> layer;
};

}  // namespace enginetest
