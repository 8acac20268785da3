#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/DrawList.h"
#include "engine/Geometry.h"
#include "engine/JavaBridge.h"
#include "engine/Platform.h"
#include "engine/ShownFrame.h"

namespace engine {

class Observer;

// The engine's one frame loop, turned inside out so that any platform can feed it: set-up,
// the app's launch, applying an input event, advancing a frame and presenting it. A platform
// with a loop of its own (desktop, headless) loops and calls it; a platform that is called
// back once a frame (the browser) calls it from the callback. Tools, tests and benchmarks
// drive the same piece.
//
// The runner owns the platform it is given (none: nothing is presented anywhere, and sounds
// and vibrations only reach the observer) and borrows the engine's process-wide services.
class Runner {
 public:
  static constexpr double kFixedStep = 1.0 / 60;
  // Real-time frames never step further than this, however long the process stalled.
  static constexpr double kMaxStep = 0.1;

  struct Setup {
    int screenWidth = 1080;  // the device's screen in pixels
    int screenHeight = 1920;
    std::string resourceRoot;
    uint64_t seed = 1;
    // A renderer needs the pictures' pixels; a run that draws nothing needs only their sizes.
    bool keepPixels = false;
    // The pictures' density for the whole run; 0: the screen chooses.
    int density = 0;
    // present() builds the draw list (and hands it to the platform, if any).
    bool draws = false;
    // Left empty when the app's launch lays the design resolution on the device's view; a run
    // that builds its own scenes without the app (tests, benchmarks) gives it here, and it is
    // laid with the fixed-width policy.
    Size design;
    // The app's design size (engineAppDesignSize), handed to the platform as it opens.
    Size appDesign;
    // The program's name, for a platform's window.
    std::string title;
    // Sounds and vibrations reach the platform; off, only the observer hears of them (a
    // benchmark that draws in a window but measures no sound device).
    bool platformDevices = true;
    Observer* observer = nullptr;  // null: the silent one
    bool logToStderr = true;
  };

  enum class Launch { Started, NoApplication, PlatformFailed };

  explicit Runner(std::unique_ptr<Platform> platform = nullptr);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  Platform* platform() const { return platform_.get(); }
  // Replaces the platform (closing the old one if the runner opened it).
  void setPlatform(std::unique_ptr<Platform> platform);

  // The engine as a device of the given screen has it: the resource root, the random seed,
  // the device's view, the pictures' pixel policy, the platform's sound and vibration, the
  // observer. Lets go first of whatever an earlier run left (scenes, actions, listeners,
  // textures, sounds) and starts the clock and the frame count at zero.
  void setUp(const Setup& setup);
  // The app's start, in the order a device makes it: the start-up entry (engineAppMain, with
  // the Java environment if there is one), the rendering context attributes, the platform
  // opened on the device's screen, then launch finished. The entry is handed in, as a
  // platform's library-load hook would call it, so that the engine links without a game.
  using StartupEntry = void (*)(JavaEnv* env);
  Launch launch(StartupEntry entry, JavaEnv* env);
  // The same launch in two steps, for a platform that makes itself ready while the first
  // screen's files are still on their way (the browser): everything up to the platform
  // opened, then, once the files are in, launch finished.
  Launch prepareLaunch(StartupEntry entry, JavaEnv* env);
  void finishLaunch();
  // Opens the platform on the set-up screen without launching an app (benchmarks that draw
  // their own scenes).
  bool openPlatform(const PlatformConfig& config);
  // The app ended (the back key on a first screen) and a player starts it again in the same
  // process: every scene goes, and the launch finishes anew.
  void relaunch();

  // Input: the one place where a platform's event reaches the engine.
  void apply(const InputEvent& event);
  // Applies every pending platform event, stopping once the app has ended or the platform
  // asked to quit. Returns !ended().
  bool pollInput();
  // For a run whose input is a script: pending platform events are drained and only a quit
  // is taken. Returns !ended().
  bool pollQuit();

  // One frame of exactly kFixedStep. Returns !ended() afterwards.
  bool stepFixed();
  // One frame of the platform clock's elapsed time since the last real-time frame (none the
  // first time), clamped to kMaxStep. Returns !ended() afterwards.
  bool stepRealTime();
  // The next real-time frame advances by nothing, and the clock runs from it: for a platform
  // that stopped asking for frames while the engine was quiet (nothing moved or was due, so
  // the time that passed meanwhile is no one's), lest its first frame jump by kMaxStep.
  void restartClock() { clockStarted_ = false; }
  // The whole real-time frame of a platform's loop or callback: input, the frame, presenting
  // it. False (with nothing advanced or shown) once the app has ended or quit was asked.
  bool tick();
  // Builds the draw list of what is shown now (when set up to draw) and hands it to the
  // platform, unless its picture is the one shown last: a still screen is neither drawn nor
  // presented, while the engine ticks on.
  void present();
  // Writes what is shown now to a PNG file. The platform draws the last frame shown again to
  // read it, so the next frame is drawn and presented anew.
  bool screenshot(const std::string& pngPath);
  const DrawList& drawList() const { return drawList_; }
  // Frames handed to the platform, and frames left out because they looked like the last one
  // shown, since the set-up.
  int64_t presentedFrames() const { return presented_; }
  int64_t skippedFrames() const { return skipped_; }
  // Whether the last present() left its frame out.
  bool lastFrameSkipped() const { return lastSkipped_; }
  // Every frame drawn and presented, as before frames were compared: the reference that the
  // benchmarks measure a still screen against.
  void setDrawEveryFrame(bool every) { drawEveryFrame_ = every; }
  // Builds (and compares) the draw list at each present() even with no platform that draws,
  // as a run set up with `draws` does (the monkey checks what would be drawn).
  void setDraws(bool draws) { setup_.draws = draws; }

  // The app asked to end, or the platform to quit.
  bool ended() const;
  // Seconds since the launch: whole fixed frames count exactly as frames / 60.
  double time() const { return realSeconds_ + double(fixedFrames_) / 60; }
  int64_t frames() const { return frames_; }
  // What is left of the frame interval since the last real-time frame began (<= 0: none),
  // for a platform loop that waits before the next one.
  double frameTimeLeft() const;
  // Waits out what is left of the frame interval, or less if input arrives first: a loop
  // that shows a still screen then sleeps instead of spinning.
  void waitForNextFrame();

  // Told the time each frame advances to, before the frame runs, so that what happens in it
  // can be stamped with that time.
  void setTimeListener(std::function<void(double)> listener) {
    timeListener_ = std::move(listener);
  }

  // Lets go of scenes, sounds and the platform's services, and closes the platform if the
  // runner opened it. Safe to call twice.
  void shutdown();

 private:
  void advance(float dt);

  std::unique_ptr<Platform> platform_;
  Setup setup_;
  bool set_ = false;
  bool opened_ = false;
  bool quit_ = false;
  int64_t frames_ = 0;
  int64_t fixedFrames_ = 0;
  double realSeconds_ = 0;
  bool clockStarted_ = false;
  double lastFrameStart_ = 0;
  DrawList drawList_;
  ShownFrame shown_;
  int64_t presented_ = 0;
  int64_t skipped_ = 0;
  bool lastSkipped_ = false;
  bool drawEveryFrame_ = false;
  std::function<void(double)> timeListener_;
};

}  // namespace engine
