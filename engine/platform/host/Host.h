#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/DrawList.h"
#include "engine/platform/Platform.h"
#include "engine/platform/host/JsonObserver.h"
#include "engine/platform/host/Options.h"
#include "engine/platform/host/Script.h"

namespace engine {

// What the executable brings to the host: the window's platform, when the build has one.
struct HostSetup {
  using PlatformFactory = std::unique_ptr<Platform> (*)();
  PlatformFactory createWindowPlatform = nullptr;
};

// Runs the app as a device would, on any platform: installs the JSON observer, sets the
// resource root and the random seed, starts the JVM, gives the scene manager a view of the
// device's screen, calls the start-up entry once, asks for the context attributes, opens the
// platform and finishes the launch; then plays a script on fixed frames of 1/60 s, or (in a
// window with no script) runs in real time until the window closes or the app ends.
class Host {
 public:
  // The whole process: parses the options and the script, runs, cleans up. Returns the exit
  // status: 0 done or ended by the app, 1 the app could not be started, 2 a bad option or
  // script line (nothing run).
  static int main(int argc, char** argv, const HostSetup& setup);

  static constexpr double kFixedStep = 1.0 / 60;
  // Real-time frames never step further than this, however long the process stalled.
  static constexpr double kMaxStep = 0.1;

  Host(Options options, std::unique_ptr<Platform> platform, bool windowed);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Starts the app; false (with a message on standard error) when it cannot be started.
  bool launch(const std::string& executableDir);
  // Fixed-step: runs the commands in order until they end or the app asks to end.
  void play(const Script& script);
  // Real time: until the platform says quit or the app asks to end.
  void runInteractive();
  // Lets go of scenes, sounds, the platform and the JVM, so nothing is left allocated.
  void shutdown();

 private:
  bool ended() const;
  // Returns false once the app has asked to end.
  bool perform(const ScriptCommand& command);
  bool runFrames(int64_t count);
  void present();
  void dump();

  Options options_;
  std::unique_ptr<Platform> platform_;
  bool windowed_;
  bool opened_ = false;
  bool quit_ = false;
  JsonObserver json_{stdout};
  DrawList drawList_;
  std::string dumpLine_;
  int64_t frames_ = 0;
};

}  // namespace engine
