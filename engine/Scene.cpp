/*
 * Builds the root node of a screen, sized to the window when it is created, and finds the screen's
 * layer among its children.
 */
#include "engine/Scene.h"

#include "engine/SceneManager.h"

namespace engine {

Ref<Scene> Scene::create() {
  return createAndInit<Scene>();
}

Ref<Scene> Scene::createWith(const Ref<Node>& layer) {
  Ref<Scene> scene = create();
  if (scene && layer) scene->addChild(layer);
  return scene;
}

bool Scene::init() {
  setIgnoreAnchorForPosition(true);
  setAnchorPoint({0.5f, 0.5f});
  // Without a view this is 0 x 0, so the view must be set first.
  setContentSize(SceneManager::instance().winSize());
  return true;
}

Layer* Scene::screenLayer() const {
  for (const auto& c : children()) {
    if (c->kind() != NodeKind::Layer) continue;
    auto* l = static_cast<Layer*>(c.get());
    if (l->className()[0] != '\0') return l;
  }
  return nullptr;
}

}  // namespace engine
