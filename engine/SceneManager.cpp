#include "engine/SceneManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Resources.h"
#include "engine/Stage.h"

namespace engine {

SceneManager& SceneManager::instance() {
  // Never destroyed: nodes released late in the process still find their services.
  static SceneManager* sm = new SceneManager();
  return *sm;
}

SceneManager::SceneManager() {
  textures_.setDensityChooser([] { return SceneManager::instance().wantedDensity(); });
}

Size SceneManager::winSize() const {
  return view_ ? view_->designSize() : Size();
}

float SceneManager::contentScale() const {
  const Size design = winSize();
  Size screen = screenPixels_;
  if (!(screen.width > 0 && screen.height > 0) && view_) screen = view_->frameSize();
  if (!(design.width > 0 && design.height > 0) || !(screen.width > 0 && screen.height > 0))
    return 1;
  return std::min(screen.width / design.width, screen.height / design.height);
}

int SceneManager::wantedDensity() const {
  if (forcedDensity_ > 0) return std::min(forcedDensity_, Resources::kMaxDensity);
  return densityForScale(contentScale(), Resources::densitiesPresent());
}

void SceneManager::updateDensity() {
  textures_.setDensity(wantedDensity());
}

void SceneManager::announce(Scene* scene, bool fade, float duration) {
  const char* screen = "";
  if (scene)
    if (Layer* l = scene->screenLayer()) screen = l->className();
  observer().onScene(screen, fade ? "fade" : "none", fade ? duration : 0.0f);
}

void SceneManager::runWithScene(const Ref<Scene>& scene) {
  if (!scene) {
    logWrite(kLogError, kEngineLogTag, "run with no scene");
    return;
  }
  if (running_) {
    replaceScene(scene);
    return;
  }
  running_ = scene;
  announce(scene.get(), false, 0);
  running_->onEnter();
}

void SceneManager::replaceScene(const Ref<Scene>& scene) {
  replaceScene(scene, 0);
}

void SceneManager::replaceScene(const Ref<Scene>& scene, float fadeSeconds) {
  if (!scene) {
    logWrite(kLogError, kEngineLogTag, "replace with no scene");
    return;
  }
  // A scene that was waiting to take over and never ran is let go of: its actions and
  // callbacks would otherwise hold its nodes for the rest of the process.
  if (pending_ && pending_ != scene && pending_ != running_ && pending_ != outgoing_)
    pending_->cleanup();
  pending_ = scene;
  pendingFade_ = std::max(0.0f, fadeSeconds);
}

void SceneManager::end() {
  if (endRequested_) return;
  endRequested_ = true;
  observer().onEnd();
}

float SceneManager::transitionVeil() const {
  if (!inTransition()) return 0;
  const double half = double(transitionDuration_) / 2;
  const double t = transitionElapsed_;
  double v = t < half ? t / half : 1.0 - (t - half) / half;
  return float(std::clamp(v, 0.0, 1.0));
}

bool SceneManager::showsOutgoing() const {
  return inTransition() && outgoing_ && transitionElapsed_ < double(transitionDuration_) / 2;
}

void SceneManager::applyPending() {
  if (!pending_) return;
  Ref<Scene> next = std::move(pending_);
  const float fade = pendingFade_;
  // A transition still running is cut short: its outgoing scene leaves now.
  if (inTransition()) finishTransition();
  Ref<Scene> old = running_;
  running_ = next;
  if (fade > 0 && old) {
    outgoing_ = old;
    transitionDuration_ = fade;
    transitionElapsed_ = 0;
    dispatcher_.setEnabled(false);
    announce(next.get(), true, fade);
    running_->onEnter();
  } else {
    announce(next.get(), false, 0);
    if (old) {
      old->onExit();
      old->cleanup();
    }
    running_->onEnter();
    old.reset();
    evictUnusedTextures();
    updateDensity();
  }
}

void SceneManager::evictUnusedTextures() {
  if (textures_.evictsUnused()) textures_.removeUnused();
}

void SceneManager::finishTransition() {
  Ref<Scene> old = std::move(outgoing_);
  transitionDuration_ = 0;
  transitionElapsed_ = 0;
  dispatcher_.setEnabled(true);
  if (old) {
    old->onExit();
    old->cleanup();
  }
  old.reset();
  evictUnusedTextures();
  updateDensity();
}

bool SceneManager::isQuiet() const {
  if (!animating_) return true;
  return !pending_ && !inTransition() && actions_.totalActions() == 0 && !scheduler_.anyCounting();
}

void SceneManager::frame(float dt) {
  if (!animating_) return;
  applyPending();
  actions_.update(dt);
  if (inTransition()) {
    const bool wasShowingOutgoing = showsOutgoing();
    transitionElapsed_ += double(dt);
    // From the middle of a fade on, the scene being left is no longer seen: the pictures'
    // copies go, and what the incoming scene draws is decoded as it is first drawn, so the
    // two scenes' pictures are never in memory together.
    if (wasShowingOutgoing && !showsOutgoing()) textures_.unloadAll();
    if (transitionElapsed_ + IntervalAction::kTimeEpsilon >= double(transitionDuration_)) {
      finishTransition();
      // Input is taken again from here: what a test or a tool can wait for, where the wall
      // clock says nothing of the game's time.
      const Layer* layer = running_ ? running_->screenLayer() : nullptr;
      logWrite(kLogDebug, kEngineLogTag, "fade into %s ended", layer ? layer->className() : "");
    }
  }
  scheduler_.update(dt);
}

void SceneManager::purge() {
  pending_.reset();
  if (outgoing_) {
    outgoing_->onExit();
    outgoing_->cleanup();
    outgoing_.reset();
  }
  if (running_) {
    running_->onExit();
    running_->cleanup();
    running_.reset();
  }
  transitionDuration_ = 0;
  actions_.removeAll();
  scheduler_.unscheduleAll();
  dispatcher_.removeAllListeners();
  dispatcher_.setEnabled(true);
  textures_.removeAll();
  animating_ = true;
  endRequested_ = false;
}

Size stageDesignSize(Size opened) {
  const Size s = SceneManager::instance().winSize();
  return s.width > 0 && s.height > 0 ? s : opened;
}

}  // namespace engine
