/*
 * Drives the engine from a platform: input events go to the dispatcher or the application, the
 * scene advances by a fixed or a measured step, and a frame is shown when its picture has changed.
 * setUp comes before launch, which builds the platform's configuration from the stored settings.
 * After that, tick does one real-time round of input, step and present, and waitForNextFrame
 * spends what is left of the frame's interval. A Quit event or the scene manager's end request
 * makes the stepping and polling methods return false.
 */
#include "engine/Runner.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/AudioEngine.h"
#include "engine/Device.h"
#include "engine/EventDispatcher.h"
#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/View.h"

namespace engine {

Runner::Runner(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {}

Runner::~Runner() {
  shutdown();
}

void Runner::setPlatform(std::unique_ptr<Platform> platform) {
  if (opened_) platform_->close();
  opened_ = false;
  platform_ = std::move(platform);
  // The audio engine and the device hold a plain pointer to the platform, so they must be moved to
  // the new one. It is not opened here; openPlatform does that.
  if (set_ && setup_.platformDevices) {
    AudioEngine::instance().setBackend(platform_.get());
    Device::setBackend(platform_.get());
  }
}

void Runner::setUp(const Setup& setup) {
  SceneManager& sm = SceneManager::instance();
  // What an earlier run left goes first, while its observer and backends are still installed.
  sm.purge();
  AudioEngine::instance().purge();
  setup_ = setup;
  set_ = true;
  quit_ = false;
  frames_ = 0;
  fixedFrames_ = 0;
  realSeconds_ = 0;
  clockStarted_ = false;
  shown_.forget();
  presented_ = skipped_ = 0;
  lastSkipped_ = false;
  setObserver(setup.observer);
  setLogToStderr(setup.logToStderr);
  if (timeListener_) timeListener_(time());
  Resources::setRoot(setup.resourceRoot);
  seedRandom(setup.seed);
  sm.textureCache().setKeepPixels(setup.keepPixels);
  sm.forceDensity(setup.density);
  sm.setScreenPixels(Size());  // until the platform reports its own
  Platform* devices = setup.platformDevices ? platform_.get() : nullptr;
  AudioEngine::instance().setBackend(devices);
  Device::setBackend(devices);
  // The platform's own view of the device's screen, as on Android.
  auto view =
      View::create("device", Rect(0, 0, float(setup.screenWidth), float(setup.screenHeight)));
  if (setup.design.width > 0 && setup.design.height > 0)
    view->setDesignResolutionSize(setup.design.width, setup.design.height,
                                  ResolutionPolicy::FixedWidth);
  sm.setView(view);
}

bool Runner::openPlatform(const PlatformConfig& config) {
  // Running without a platform counts as success, so a launch can go on with nothing to open. A
  // platform already open stays as it is and the new configuration is not applied.
  if (!platform_) return true;
  if (opened_) return true;
  opened_ = platform_->open(config);
  shown_.forget();
  return opened_;
}

Runner::Launch Runner::launch(StartupEntry entry, JavaEnv* env) {
  const Launch launched = prepareLaunch(entry, env);
  if (launched == Launch::Started) finishLaunch();
  return launched;
}

// The order matters: entry runs before the application is looked up, and the application sets its
// context attributes before they are copied into the configuration the platform opens with.
Runner::Launch Runner::prepareLaunch(StartupEntry entry, JavaEnv* env) {
  entry(env);
  Application* app = Application::instance();
  if (!app) return Launch::NoApplication;
  app->initContextAttributes();
  PlatformConfig config;
  config.screenWidth = setup_.screenWidth;
  config.screenHeight = setup_.screenHeight;
  config.attributes = View::contextAttributes();
  config.design = setup_.appDesign;
  config.title = setup_.title;
  if (!openPlatform(config)) return Launch::PlatformFailed;
  return Launch::Started;
}

void Runner::finishLaunch() {
  if (Application* app = Application::instance()) app->onLaunchFinished();
}

// Starts the application again on the open platform; the frame counters, the clock and the random
// stream carry on.
void Runner::relaunch() {
  SceneManager::instance().purge();
  if (Application* app = Application::instance()) app->onLaunchFinished();
}

void Runner::apply(const InputEvent& e) {
  EventDispatcher& input = SceneManager::instance().eventDispatcher();
  using Type = InputEvent::Type;
  switch (e.type) {
    case Type::TouchDown:
      input.touchBegan(e.touchId, e.location);
      break;
    case Type::TouchMove:
      input.touchMoved(e.touchId, e.location);
      break;
    case Type::TouchUp:
      input.touchEnded(e.touchId, e.location);
      break;
    case Type::TouchCancel:
      input.touchCancelled(e.touchId, e.location);
      break;
    case Type::Back:
      input.keyReleased(KeyCode::Back);
      break;
    case Type::Background:
      if (Application* app = Application::instance()) app->onEnterBackground();
      break;
    case Type::Foreground:
      if (Application* app = Application::instance()) app->onEnterForeground();
      break;
    case Type::Quit:
      quit_ = true;
      break;
    case Type::None:
      break;
  }
}

// The end is tested before each event, so whatever is queued behind a Quit is not applied.
bool Runner::pollInput() {
  if (!platform_) return !ended();
  InputEvent e;
  while (!ended() && platform_->pollEvent(e)) apply(e);
  return !ended();
}

// Empties the whole queue and acts on Quit alone; the other events are dropped.
bool Runner::pollQuit() {
  if (!platform_) return !ended();
  InputEvent e;
  while (platform_->pollEvent(e))
    if (e.type == InputEvent::Type::Quit) quit_ = true;
  return !ended();
}

void Runner::advance(float dt) {
  ++frames_;
  if (timeListener_) timeListener_(time());
  SceneManager::instance().frame(dt);
}

bool Runner::stepFixed() {
  ++fixedFrames_;
  advance(float(kFixedStep));
  return !ended();
}

bool Runner::stepRealTime() {
  const double start = platform_ ? platform_->now() : 0;
  // The first step has no earlier start to measure from and gets 0. Later ones are clamped, so a
  // long pause does not reach the scene as one leap; realSeconds_ adds up the clamped steps and
  // falls behind the wall clock by the rest.
  const double dt = clockStarted_ ? std::clamp(start - lastFrameStart_, 0.0, kMaxStep) : 0.0;
  clockStarted_ = true;
  lastFrameStart_ = start;
  realSeconds_ += dt;
  advance(float(dt));
  return !ended();
}

// An end requested by input skips the step, and one requested during the step skips the drawing.
bool Runner::tick() {
  if (ended() || !pollInput()) return false;
  if (!stepRealTime()) return false;
  present();
  return true;
}

double Runner::frameTimeLeft() const {
  if (!platform_ || !clockStarted_) return 0;
  // With an interval of 0.020 and a frame begun at 5.000, 0.005 is left at 5.015; at 5.030 the
  // result is -0.010, and waitForNextFrame does not wait.
  return SceneManager::instance().animationInterval() - (platform_->now() - lastFrameStart_);
}

void Runner::waitForNextFrame() {
  const double rest = frameTimeLeft();
  if (rest > 0) platform_->waitForInput(rest);
}

void Runner::present() {
  if (!setup_.draws) return;
  buildDrawList(drawList_);
  SceneManager& sm = SceneManager::instance();
  const bool shows = platform_ && opened_;
  FrameSetting setting;
  if (shows) setting.stage = platform_->stage();
  setting.design = sm.winSize();
  setting.density = sm.textureCache().density();
  setting.banner = JavaBridge::adVisible();
  // The setting is compared along with the draw list, so a resized drawable or a new loss counted
  // by the platform brings a redraw even if the scene stood still.
  lastSkipped_ = !drawEveryFrame_ && shown_.same(drawList_, setting);
  if (lastSkipped_) {
    ++skipped_;
    return;
  }
  ++presented_;
  if (shows) platform_->present(drawList_);
  shown_.remember(drawList_, setting);
}

bool Runner::screenshot(const std::string& pngPath) {
  // Forgetting the shown frame makes the next present draw again, even if nothing changed.
  shown_.forget();
  return platform_ && platform_->screenshot(pngPath);
}

bool Runner::ended() const {
  return quit_ || SceneManager::instance().endRequested();
}

void Runner::shutdown() {
  // Makes a second call harmless, as when the destructor follows an explicit shutdown.
  if (!set_) return;
  set_ = false;
  SceneManager::instance().purge();
  AudioEngine::instance().purge();
  // The backends let go of the platform before it is destroyed below.
  AudioEngine::instance().setBackend(nullptr);
  Device::setBackend(nullptr);
  if (opened_) platform_->close();
  opened_ = false;
  platform_.reset();
  setObserver(nullptr);
  setLogToStderr(true);
}

}  // namespace engine
