/*
 * Takes the process from its command line to an exit status, driving the launched app by a script
 * on fixed steps, by a real-time loop, or by the monkey on a headless platform. Host::main settles
 * the options and any script before it builds a Host, then calls launch, one driver and shutdown
 * in that order. The drivers here use the Application object unchecked, so launch must have
 * succeeded first. Both loops stamp the shared JSON observer with the new time before they step
 * the scene manager, and stop once ended() is true.
 */
#include "engine/platform/host/Host.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "engine/Application.h"
#include "engine/AudioEngine.h"
#include "engine/Device.h"
#include "engine/JavaBridge.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/View.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/host/HostMode.h"
#include "engine/platform/host/SceneDump.h"
#include "engine/platform/jvm/JvmHost.h"

namespace engine {
namespace {

constexpr const char* kTag = "host";

std::string programName(const char* argv0) {
  std::string p = argv0 ? argv0 : "partygame";
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The folder of the running executable: resources and Java classes are found beside it
// wherever it is started from.
std::string executableDir(const char* argv0) {
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length. If the
  // link cannot be read, argv[0] stands in.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path = n > 0 ? std::string(buf, size_t(n)) : std::string(argv0 ? argv0 : "");
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For an executable directly in the root, such as "/game", cutting at the slash would leave an
  // empty path, so "/" is returned itself.
  return slash == 0 ? "/" : path.substr(0, slash);
}

uint64_t clockSeed() {
  return uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

Host::Host(Options options, std::unique_ptr<Platform> platform, bool windowed)
    : options_(std::move(options)), platform_(std::move(platform)), windowed_(windowed) {}

// Covers the paths that leave without an explicit shutdown, such as a failed launch; after an
// explicit one this call returns at once.
Host::~Host() {
  shutdown();
}

bool Host::ended() const {
  return quit_ || SceneManager::instance().endRequested();
}

// The order matters: the observer, resource root, seed and backends are in place before
// engineAppMain runs any app code, and the platform opens only after the app has set its context
// attributes, since the config carries them.
bool Host::launch(const std::string& exeDir) {
  SceneManager& sm = SceneManager::instance();
  setObserver(&json_);
  json_.setTime(0);
  Resources::setRoot(options_.assetsDir.empty() ? exeDir + "/res" : options_.assetsDir);
  seedRandom(options_.seed ? *options_.seed : clockSeed());
  // Nothing draws headless: a picture's size is all that is needed of it.
  if (!windowed_) sm.textureCache().setKeepPixels(false);
  AudioEngine::instance().setBackend(platform_.get());
  Device::setBackend(platform_.get());

  JNIEnv* env = nullptr;
  if (!options_.noJava) {
    const std::string classPath = exeDir + "/java";
    // A JVM that does not start is not fatal: env stays null and is handed to the start-up entry
    // like that, just as with Java switched off.
    if (JvmHost::start(classPath, {})) {
      env = JavaBridge::env();
    } else {
      logWrite(kLogError, kTag, "the JVM did not start (class path %s); going on without Java",
               classPath.c_str());
    }
    // HotSpot sets the process locale from the environment; the game's own formatting must
    // not depend on the machine it runs on.
    std::setlocale(LC_NUMERIC, "C");
  }

  // The platform has made its own view of the device's screen, as on Android: the game's
  // launch then only sets the design resolution on it.
  const float w = float(options_.screenWidth), h = float(options_.screenHeight);
  sm.setView(View::create("device", Rect(0, 0, w, h)));

  engineAppMain(env);
  Application* app = Application::instance();
  if (!app) {
    std::fprintf(stderr, "%s: the start-up entry made no application object\n", kTag);
    return false;
  }
  app->initContextAttributes();

  PlatformConfig config;
  config.screenWidth = options_.screenWidth;
  config.screenHeight = options_.screenHeight;
  config.attributes = View::contextAttributes();
  if (!platform_->open(config)) {
    std::fprintf(stderr, "%s: the %s platform could not be opened\n", kTag, platform_->name());
    return false;
  }
  // Set only after a successful open, so that shutdown closes the platform only if it was really
  // opened.
  opened_ = true;
  app->onLaunchFinished();
  return true;
}

void Host::present() {
  if (!windowed_) return;
  buildDrawList(drawList_);
  platform_->present(drawList_);
}

// Steps the scene count times and returns false as soon as the run is over. The frame in which the
// app asks to end is stepped but not presented.
bool Host::runFrames(int64_t count) {
  SceneManager& sm = SceneManager::instance();
  for (int64_t i = 0; i < count; ++i) {
    if (windowed_) {
      // A scripted run takes no input but the script's; closing the window still stops it.
      InputEvent e;
      while (platform_->pollEvent(e))
        if (e.type == InputEvent::Type::Quit) quit_ = true;
      if (quit_) return false;
    }
    // Events of a frame are stamped with the time the frame advances to.
    ++frames_;
    // Time is derived from the running frame count rather than summed, so rounding errors do not
    // pile up over a long script. The count carries on between waits: after waits of 60 and 30
    // frames it is 90, and the time 1.5 s.
    json_.setTime(double(frames_) / 60);
    sm.frame(float(kFixedStep));
    if (ended()) return false;
    present();
  }
  return true;
}

void Host::dump() {
  JsonWriter w(dumpLine_);
  json_.openLine(w, "dump");
  SceneDump::writeFields(w);
  json_.closeLine(w);
}

// Carries out one command; only a wait advances frames, so the commands between two waits all
// happen at the same time stamp. False tells play to drop the rest of the script.
bool Host::perform(const ScriptCommand& c) {
  SceneManager& sm = SceneManager::instance();
  EventDispatcher& input = sm.eventDispatcher();
  Application* app = Application::instance();
  using Kind = ScriptCommand::Kind;
  switch (c.kind) {
    case Kind::Wait:
      return runFrames(c.frames);
    case Kind::Tap:
      input.touchBegan(0, c.point);
      // The press alone may make the app ask to end, and then the release is not delivered.
      if (ended()) return false;
      input.touchEnded(0, c.point);
      break;
    case Kind::Down:
      input.touchBegan(0, c.point);
      break;
    case Kind::Up:
      input.touchEnded(0, c.point);
      break;
    case Kind::KeyBack:
      input.keyReleased(KeyCode::Back);
      break;
    case Kind::Background:
      app->onEnterBackground();
      break;
    case Kind::Foreground:
      app->onEnterForeground();
      break;
    case Kind::Dump:
      dump();
      break;
    case Kind::Shot:
      // Shown first, so the picture is of this moment even before the first frame.
      if (windowed_) present();
      platform_->screenshot(c.file);
      break;
  }
  return !ended();
}

void Host::play(const Script& script) {
  // Launching may already have ended the app, so that is checked before anything is shown. In a
  // window, the first picture appears before the first command, even if the script begins without
  // a wait.
  json_.setTime(double(frames_) / 60);
  if (ended()) return;
  present();
  for (const ScriptCommand& c : script.commands()) {
    json_.setTime(double(frames_) / 60);
    if (!perform(c)) return;
  }
}

void Host::runInteractive() {
  SceneManager& sm = SceneManager::instance();
  EventDispatcher& input = sm.eventDispatcher();
  Application* app = Application::instance();
  double clock = 0;
  // Read just before the loop, so the time spent launching does not count towards the first step.
  double last = platform_->now();
  while (!ended()) {
    InputEvent e;
    while (platform_->pollEvent(e)) {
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
        case Type::Back:
          input.keyReleased(KeyCode::Back);
          break;
        case Type::Background:
          app->onEnterBackground();
          break;
        case Type::Foreground:
          app->onEnterForeground();
          break;
        case Type::Quit:
          quit_ = true;
          break;
        case Type::None:
          break;
      }
      // Checked after each event, so that events still queued behind a quit or a request to end do
      // not reach the app.
      if (ended()) return;
    }
    const double frameStart = platform_->now();
    // After a stall of 2 s the step is 0.1 s, and a clock reading that went backwards gives 0. The
    // reported time sums these clamped steps, so it falls behind real time after a stall.
    const double dt = std::clamp(frameStart - last, 0.0, kMaxStep);
    last = frameStart;
    clock += dt;
    json_.setTime(clock);
    sm.frame(float(dt));
    if (ended()) return;
    present();
    // Sleeps only for what the frame left of its interval: with 0.016 s allowed and 0.010 s used,
    // 0.006 s. A frame that overran goes straight on to the next one.
    const double rest = sm.animationInterval() - (platform_->now() - frameStart);
    if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
  }
}

// The platform pointer doubles as the "still running" mark, which makes a second call harmless.
// Scenes and sounds go while the platform still exists, and both backend pointers are cleared
// before the object behind them is destroyed. The observer goes last because json_ is a member of
// this Host: left installed, it would dangle once the Host is gone.
void Host::shutdown() {
  if (!platform_) return;
  SceneManager::instance().purge();
  AudioEngine::instance().purge();
  AudioEngine::instance().setBackend(nullptr);
  Device::setBackend(nullptr);
  if (opened_) platform_->close();
  opened_ = false;
  platform_.reset();
  JvmHost::stop();
  setObserver(nullptr);
}

int Host::main(int argc, char** argv, const HostSetup& setup) {
  const std::string program = programName(argc > 0 ? argv[0] : nullptr);
  Options options;
  std::string message;
  switch (Options::parse(argc, argv, options, message)) {
    case Options::Outcome::Help:
      std::fputs(Options::usage(program.c_str()).c_str(), stdout);
      return 0;
    case Options::Outcome::Refused:
      std::fprintf(stderr, "%s: %s (see --help)\n", program.c_str(), message.c_str());
      return 2;
    case Options::Outcome::Run:
      break;
  }
  if (options.monkeyEvents) {
    // The monkey is a tool linked into the executable; it registers itself (HostMode.h).
    HostModeRun monkey = monkeyMode();
    if (!monkey) {
      std::fprintf(stderr, "%s: --monkey: this executable has no monkey\n", program.c_str());
      return 2;
    }
    if (options.scriptFile) {
      std::fprintf(stderr, "%s: --monkey: makes its own input and takes no --script\n",
                   program.c_str());
      return 2;
    }
    Host host(std::move(options), createHeadlessPlatform(), false);
    if (!host.launch(executableDir(argc > 0 ? argv[0] : nullptr))) return 1;
    // The options were moved into the host above, so the monkey has to read them from there and
    // not from the local variable.
    const int status = monkey(host, host.options_);
    host.shutdown();
    return status;
  }

  bool windowed = !options.headless && setup.createWindowPlatform;
  if (!options.headless && !setup.createWindowPlatform)
    std::fprintf(stderr, "%s: this build has no window; running headless\n", program.c_str());
  const bool interactive = windowed && !options.scriptFile;

  Script script;
  // The script is read whole before any platform or JVM exists, so a mistake in its last line is
  // reported before the first command has had any effect.
  if (!interactive) {
    bool parsed = false;
    if (!options.scriptFromStdin()) {
      std::ifstream in(*options.scriptFile);
      if (!in) {
        std::fprintf(stderr, "%s: --script: '%s' cannot be read\n", program.c_str(),
                     options.scriptFile->c_str());
        return 2;
      }
      parsed = script.parse(in, message);
    } else {
      parsed = script.parse(std::cin, message);
    }
    if (!parsed) {
      std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
      return 2;
    }
  }

  std::unique_ptr<Platform> platform =
      windowed ? setup.createWindowPlatform() : createHeadlessPlatform();
  // This moves the options away; windowed and interactive were worked out earlier and stay valid
  // for the choice below.
  Host host(std::move(options), std::move(platform), windowed);
  if (!host.launch(executableDir(argc > 0 ? argv[0] : nullptr))) return 1;
  if (interactive)
    host.runInteractive();
  else
    host.play(script);
  host.shutdown();
  return 0;
}

}  // namespace engine
