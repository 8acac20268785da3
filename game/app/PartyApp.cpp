#include "game/app/PartyApp.h"

#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/View.h"
#include "game/minigames/PlayFlow.h"
#include "game/screens/GameScene.h"
#include "game/screens/HelloWorld.h"
#include "game/shared/dataSingleton.h"

PartyApp::PartyApp() = default;
PartyApp::~PartyApp() = default;

bool PartyApp::onLaunchFinished() {
  engine::SceneManager& sm = engine::SceneManager::instance();
  engine::View* view = sm.view();
  const engine::Size design = engineAppDesignSize();
  if (!view) {
    // Android brings its own view; only a platform without one gets this window-sized one.
    engine::Ref<engine::View> made =
        engine::View::create("game", engine::Rect(0, 0, design.width, design.height), 1.0f);
    sm.setView(made);
    view = made.get();
  }
  view->setDesignResolutionSize(design.width, design.height, engine::ResolutionPolicy::FixedWidth);
  sm.setDisplayStats(false);
  sm.setAnimationInterval(1.0f / 60);
  setHomeScreen(&GameScene::createScene);
  sm.runWithScene(HelloWorld::createScene());
  return true;
}

void PartyApp::onEnterBackground() {
  engine::SceneManager::instance().stopAnimation();
}

void PartyApp::onEnterForeground() {
  engine::SceneManager::instance().startAnimation();
}

void PartyApp::initContextAttributes() {
  engine::ContextAttributes a;
  a.red = 8;
  a.green = 8;
  a.blue = 8;
  a.alpha = 8;
  a.depth = 24;
  a.stencil = 8;
  engine::View::setContextAttributes(a);
}

engine::Size engineAppDesignSize() {
  return {540, 960};
}

extern "C" void engineAppMain(engine::JavaEnv* /*env*/) {
  engine::logWrite(engine::kLogDebug, "main", "engineAppMain");
  engine::setSharedFieldsProvider(&writeSharedFields);
  // The one application object of the process: it registers itself with the engine on
  // construction, and static storage keeps it (with no allocation and no delete) until the
  // process ends.
  static PartyApp app;
}
