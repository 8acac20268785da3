#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Platform.h"
#include "engine/Runner.h"
#include "host/JsonObserver.h"
#include "host/Options.h"
#include "host/Script.h"
#include "host/ScriptPlayer.h"

namespace engine {

class Host;

// What the executable brings to the host: the window's platform, the app's Java part and the
// monkey, when the build has them. The host itself needs none of them, so a build without a
// window or a JVM (the browser's, host/web/WebMain.cpp) links it as it is.
struct HostSetup {
  using PlatformFactory = std::unique_ptr<Platform> (*)();
  PlatformFactory createWindowPlatform = nullptr;
  // Starts a JVM on the class path and returns the main thread's environment, or null with
  // a log line when it cannot. Unset: this build has no Java part, and every Java call fails
  // as it does with --no-java.
  JavaEnv* (*startJava)(const std::string& classPath) = nullptr;
  void (*stopJava)() = nullptr;
  // Plays the launched headless app with input of its own in place of a script, checking it
  // as it goes, and returns the exit status: the monkey, in the developer executable
  // (partygame-dev). Set: the command line takes --monkey EVENTS and --help lists it.
  int (*runMonkey)(Host& host, const Options& options) = nullptr;
};

// Runs the app as a device would, on any platform: installs the JSON observer, sets the
// engine up for the device's screen (resources, random seed, view) through the runner,
// starts the Java part, launches the app; then plays a script on fixed frames of 1/60 s, or
// (in a window with no script) runs in real time until the window closes or the app ends.
// Every executable starts through it: the native ones through main() (host/main.cpp), the
// page's through launch() and a frame() from each of the browser's callbacks
// (host/web/WebMain.cpp).
class Host {
 public:
  // The whole process: parses the options and the script, runs, cleans up. Returns the exit
  // status: 0 done or ended by the app, 1 the app could not be started, 2 a bad option or
  // script line (nothing run).
  static int main(int argc, char** argv, const HostSetup& setup);

  Host(Options options, std::unique_ptr<Platform> platform, bool windowed,
       const HostSetup& setup = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Starts the app; false (with a message on standard error) when it cannot be started.
  // resourceDir holds "res" and "java" unless the options name another resource folder.
  bool launch(const std::string& resourceDir);
  // The same in two steps (Runner::prepareLaunch): the app's start up to its platform
  // opened, with the same messages when it cannot be; then launch finished.
  bool prepareLaunch(const std::string& resourceDir);
  void finishLaunch() { runner_.finishLaunch(); }
  // What frame() runs: the script (kept by the caller) on fixed frames, or, with none, real
  // time.
  void setScript(const Script* script);
  // One frame of the script or of real time; false once the script is done, the app has
  // ended or the platform asked to quit.
  bool frame();
  // Loops frame() to the end; real-time frames keep to the app's frame interval.
  void run();
  // The whole script, at once.
  void play(const Script& script);
  // Real time: until the platform says quit or the app asks to end.
  void runInteractive();
  // Lets go of scenes, sounds, the platform and the Java part, so nothing is left allocated.
  void shutdown();

  Runner& runner() { return runner_; }
  JsonObserver& json() { return json_; }
  // A script is being played (setScript), rather than real time.
  bool scripted() const { return player_.has_value(); }

 private:
  Options options_;
  HostSetup setup_;
  bool windowed_;
  JsonObserver json_{stdout};
  Runner runner_;
  std::optional<ScriptPlayer> player_;
  bool javaStarted_ = false;
};

}  // namespace engine
