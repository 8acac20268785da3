#pragma once

#include "engine/Layer.h"
#include "engine/Node.h"

namespace engine {

// The root of a screen: covers the window and holds the screen's layer.
class Scene : public Node {
 public:
  static Ref<Scene> create();
  // A new scene holding the given layer (none: an empty scene), as screens' scene factories
  // make them.
  static Ref<Scene> createWith(const Ref<Node>& layer);
  bool init() override;
  NodeKind kind() const override { return NodeKind::Scene; }
  // The first child that is a screen layer (a layer that names its class), else null.
  Layer* screenLayer() const;
};

}  // namespace engine
