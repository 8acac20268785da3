#pragma once

#include "engine/Layer.h"
#include "engine/Node.h"

namespace engine {

// The root of a screen: covers the window and holds the screen's layer.
class Scene : public Node {
 public:
  static Ref<Scene> create();
  bool init() override;
  NodeKind kind() const override { return NodeKind::Scene; }
  // The first child that is a screen layer (a layer that names its class), else null.
  Layer* screenLayer() const;
};

}  // namespace engine
