#pragma once

#include <memory>

#include "engine/ActionManager.h"
#include "engine/EventDispatcher.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/Texture.h"
#include "engine/View.h"

namespace engine {

// The scene manager: the view, the running scene and its replacement, the frame loop's
// state, and the engine's services (scheduler, actions, input routing, textures).
class SceneManager {
 public:
  static SceneManager& instance();

  View* view() const { return view_.get(); }
  void setView(const Ref<View>& view) { view_ = view; }
  // The window size in design pixels (the view's design size; 0 x 0 without a view).
  Size winSize() const;

  void setDisplayStats(bool on) { displayStats_ = on; }
  bool displayStats() const { return displayStats_; }
  void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
  double animationInterval() const { return animationInterval_; }

  // Runs the first scene; it enters at once.
  void runWithScene(const Ref<Scene>& scene);
  // Replaces the running scene before the next update.
  void replaceScene(const Ref<Scene>& scene);
  // The same behind a fade through black: the old scene fades out over the first half, the
  // new one (already running) fades in over the second. Input is off meanwhile.
  void replaceScene(const Ref<Scene>& scene, float fadeSeconds);

  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }

  void end();
  bool endRequested() const { return endRequested_; }

  // The running scene; during a transition, the incoming one.
  Scene* runningScene() const { return running_.get(); }
  // During a transition: the scene being left, else null.
  Scene* outgoingScene() const { return outgoing_.get(); }
  bool inTransition() const { return transitionDuration_ > 0; }
  // Nothing moves or is due: no action, no fade, no scene waiting to come in, no scheduled
  // callback counting. Until input (or the platform) changes something, every frame would be
  // the last one again, so a platform may stop calling frames until then.
  bool isQuiet() const;
  // A replacement asked for and not yet made (it is made at the start of the next frame).
  bool replacementPending() const { return bool(pending_); }
  // Opacity of the black veil of the fade (0..1), 0 outside a transition.
  float transitionVeil() const;
  // During the first half of a fade the outgoing scene is what is seen.
  bool showsOutgoing() const;

  // The pixels frames are drawn into, as the platform reports them (a window's drawable, a
  // canvas); until one is reported, the view's screen.
  void setScreenPixels(Size pixels) { screenPixels_ = pixels; }
  // Screen pixels per design pixel, with the design area fitted into the screen.
  float contentScale() const;
  // One density for the whole run whatever the screen; 0 lets the screen choose.
  void forceDensity(int density) { forcedDensity_ = density; }
  // The density the screen asks for now among those present, or the forced one. Pictures are
  // loaded at it from the first one on; a change takes effect at the next scene change.
  int wantedDensity() const;

  TextureCache& textureCache() { return textures_; }
  Scheduler& scheduler() { return scheduler_; }
  ActionManager& actionManager() { return actions_; }
  EventDispatcher& eventDispatcher() { return dispatcher_; }

  // One frame: a pending replacement takes effect, then (while the loop runs) actions,
  // the transition and scheduled callbacks advance by dt.
  void frame(float dt);
  // Lets go of every scene, action, callback, listener and texture (the screen's pixels and a
  // forced density stay: they belong to the run, and the pictures' density is chosen anew).
  void purge();

 private:
  SceneManager();
  void applyPending();
  void finishTransition();
  void evictUnusedTextures();
  void updateDensity();
  void announce(Scene* scene, bool fade, float duration);

  Ref<View> view_;
  Ref<Scene> running_;
  Ref<Scene> outgoing_;
  Ref<Scene> pending_;
  float pendingFade_ = 0;
  float transitionDuration_ = 0;
  double transitionElapsed_ = 0;
  bool displayStats_ = true;
  double animationInterval_ = 1.0 / 60;
  bool animating_ = true;
  bool endRequested_ = false;
  Size screenPixels_;
  int forcedDensity_ = 0;

  TextureCache textures_;
  Scheduler scheduler_;
  ActionManager actions_;
  EventDispatcher dispatcher_;
};

// The design area a platform draws now: the window's size in design pixels once the app has
// laid its design on the view; until then the app's design size the platform was opened
// with (PlatformConfig::design).
Size stageDesignSize(Size opened);

}  // namespace engine
