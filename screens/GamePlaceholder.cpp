#include "screens/GamePlaceholder.h"

#include "engine/SceneManager.h"

engine::Ref<engine::Scene> GamePlaceholder::createScene(const char* gameClassName) {
  // Like a real game's build: the panel's and the choice screen's handlers are retired.
  engine::SceneManager::instance().eventDispatcher().removeAllListeners();
  engine::Ref<engine::Scene> scene = engine::Scene::create();
  engine::Ref<GamePlaceholder> layer = engine::createAndInit<GamePlaceholder>();
  if (layer) {
    layer->name_ = gameClassName;
    scene->addChild(layer);
  }
  return scene;
}
