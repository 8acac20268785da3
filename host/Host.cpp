#include "host/Host.h"

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "engine/Application.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Letterbox.h"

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
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path = n > 0 ? std::string(buf, size_t(n)) : std::string(argv0 ? argv0 : "");
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

uint64_t clockSeed() {
  return uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

Host::Host(Options options, std::unique_ptr<Platform> platform, bool windowed,
           const HostSetup& setup)
    : options_(std::move(options)),
      setup_(setup),
      windowed_(windowed),
      runner_(std::move(platform)) {
  runner_.setTimeListener([this](double seconds) { json_.setTime(seconds); });
}

Host::~Host() {
  shutdown();
}

bool Host::launch(const std::string& resourceDir) {
  Runner::Setup s;
  // A window is drawn in: the game gets the portrait stage of the screen asked for.
  const Stage stage = windowed_ ? Stage::of(options_.screenWidth, options_.screenHeight)
                                : Stage{0, 0, options_.screenWidth, options_.screenHeight};
  s.screenWidth = stage.width;
  s.screenHeight = stage.height;
  s.resourceRoot = options_.assetsDir.empty() ? resourceDir + "/res" : options_.assetsDir;
  s.seed = options_.seed ? *options_.seed : clockSeed();
  s.density = options_.density;
  s.appDesign = engineAppDesignSize();
  // Nothing draws headless: a picture's size is all that is needed of it.
  s.keepPixels = windowed_;
  s.draws = windowed_;
  s.observer = options_.printLines ? &json_ : nullptr;
  runner_.setUp(s);
  runner_.setDrawEveryFrame(options_.drawEveryFrame);

  JavaEnv* env = nullptr;
  if (!options_.noJava && setup_.startJava) {
    env = setup_.startJava(resourceDir + "/java");
    javaStarted_ = true;
    // HotSpot sets the process locale from the environment; the game's own formatting must
    // not depend on the machine it runs on.
    std::setlocale(LC_NUMERIC, "C");
  }

  switch (runner_.launch(&engineAppMain, env)) {
    case Runner::Launch::Started:
      return true;
    case Runner::Launch::NoApplication:
      std::fprintf(stderr, "%s: the start-up entry made no application object\n", kTag);
      return false;
    case Runner::Launch::PlatformFailed:
      std::fprintf(stderr, "%s: the %s platform could not be opened\n", kTag,
                   runner_.platform()->name());
      return false;
  }
  return false;
}

void Host::setScript(const Script* script) {
  player_.reset();
  if (script) player_.emplace(runner_, json_, *script);
}

bool Host::frame() {
  return player_ ? player_->step() : runner_.tick();
}

void Host::run() {
  while (frame()) {
    if (!player_) runner_.waitForNextFrame();
  }
  // For the benchmarks that run the executable (bench/still_screens.py): one line on
  // standard error, outside the run's own output.
  if (std::getenv("PARTYGAME_FRAME_COUNTS"))
    std::fprintf(stderr, "frames presented %lld skipped %lld\n",
                 static_cast<long long>(runner_.presentedFrames()),
                 static_cast<long long>(runner_.skippedFrames()));
}

void Host::play(const Script& script) {
  setScript(&script);
  run();
  setScript(nullptr);
}

void Host::runInteractive() {
  setScript(nullptr);
  run();
}

void Host::shutdown() {
  player_.reset();
  runner_.shutdown();
  if (javaStarted_ && setup_.stopJava) setup_.stopJava();
  javaStarted_ = false;
}

int Host::main(int argc, char** argv, const HostSetup& setup) {
  const std::string program = programName(argc > 0 ? argv[0] : nullptr);
  Options options;
  std::string message;
  const Options::Reader reader =
      setup.runMonkey ? Options::Reader::DeveloperCommandLine : Options::Reader::CommandLine;
  switch (Options::parse(argc, argv, options, message, reader)) {
    case Options::Outcome::Help:
      std::fputs(Options::usage(program.c_str(), reader).c_str(), stdout);
      return 0;
    case Options::Outcome::Refused:
      std::fprintf(stderr, "%s: %s (see --help)\n", program.c_str(), message.c_str());
      return 2;
    case Options::Outcome::Run:
      break;
  }
  // Only the developer's command line reads --monkey, and only where the monkey is linked.
  if (options.monkeyEvents && setup.runMonkey) {
    if (options.scriptFile) {
      std::fprintf(stderr, "%s: --monkey: makes its own input and takes no --script\n",
                   program.c_str());
      return 2;
    }
    Host host(std::move(options), createHeadlessPlatform(), false, setup);
    if (!host.launch(executableDir(argc > 0 ? argv[0] : nullptr))) return 1;
    const int status = setup.runMonkey(host, host.options_);
    host.shutdown();
    return status;
  }

  bool windowed = !options.headless && setup.createWindowPlatform;
  if (!options.headless && !setup.createWindowPlatform)
    std::fprintf(stderr, "%s: this build has no window; running headless\n", program.c_str());
  const bool interactive = windowed && !options.scriptFile;

  Script script;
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
  Host host(std::move(options), std::move(platform), windowed, setup);
  if (!host.launch(executableDir(argc > 0 ? argv[0] : nullptr))) return 1;
  host.setScript(interactive ? nullptr : &script);
  host.run();
  host.shutdown();
  return 0;
}

}  // namespace engine
