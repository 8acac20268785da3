#include "host/Host.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>

#include "engine/Application.h"
#include "engine/Stage.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace engine {
namespace {

constexpr const char* kTag = "host";

// The last path component: "/usr/bin/game" gives "game", and a name without a slash stays whole.
std::string programName(const char* argv0) {
  std::string p = argv0 ? argv0 : "partygame";
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

namespace fs = std::filesystem;

bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  constexpr fs::perms kExec =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return !ec && fs::is_regular_file(st) && (st.permissions() & kExec) != fs::perms::none;
}

// The running executable, found from argv[0] as the shell that started it did: a name with a
// slash as it stands (against the folder it was started from, which the process has not left
// yet), a bare name along PATH. Links are followed, so a link to an installed executable
// finds the executable's own folder.
fs::path executablePath(const char* argv0) {
  const std::string name = argv0 ? argv0 : "";
  if (name.empty()) return {};
  fs::path path = name;
  if (name.find('/') == std::string::npos) {
    path.clear();
    const char* env = std::getenv("PATH");
    std::string_view dirs = env ? env : "";
    for (size_t start = 0; start <= dirs.size();) {
      size_t end = dirs.find(':', start);
      if (end == std::string_view::npos) end = dirs.size();
      const std::string_view dir = dirs.substr(start, end - start);
      const fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / name;
      if (isExecutableFile(candidate)) {
        path = candidate;
        break;
      }
      start = end + 1;
    }
    if (path.empty()) return {};
  }
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) resolved = fs::absolute(path, ec);
  return ec ? fs::path() : resolved;
}

// The folder holding the resources ("res") and the Java classes ("java"): the executable's
// own in a build tree, wherever it is started from; in the installed layout, the data folder
// the install rules fill, PARTYGAME_DATA_FROM_BIN from the executable's folder.
std::string dataDir(const char* argv0) {
  const fs::path bin = executablePath(argv0).parent_path();
  if (bin.empty()) return ".";
  std::error_code ec;
  if (fs::is_directory(bin / "res", ec)) return bin.string();
#ifdef PARTYGAME_DATA_FROM_BIN
  const fs::path installed = (bin / PARTYGAME_DATA_FROM_BIN).lexically_normal();
  if (fs::is_directory(installed / "res", ec)) return installed.string();
#endif
  return bin.string();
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
  // The listener keeps this pointer, which holds because a Host can be neither copied nor moved.
  // json_ is declared before runner_, so it is also destroyed after it.
  runner_.setTimeListener([this](double seconds) { json_.setTime(seconds); });
}

Host::~Host() {
  // Also cleans up after a failed launch(). After an explicit shutdown() this is a second call, so
  // runner_.shutdown() is reached twice, while stopJava is not, since javaStarted_ is already
  // cleared.
  shutdown();
}

bool Host::launch(const std::string& resourceDir) {
  if (!prepareLaunch(resourceDir)) return false;
  finishLaunch();
  return true;
}

bool Host::prepareLaunch(const std::string& resourceDir) {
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
  s.title = "Party Game";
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

  switch (runner_.prepareLaunch(&engineAppMain, env)) {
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
  // The old player goes first, even when the new script is null; an empty player_ is what switches
  // frame() and scripted() to real time.
  player_.reset();
  if (script) player_.emplace(runner_, json_, *script);
}

bool Host::frame() {
  return player_ ? player_->step() : runner_.tick();
}

void Host::run() {
  while (frame()) {
    // A script's frames have a fixed length, so they follow one another without waiting; only real
    // time is paced.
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
  // Drops the player, so the caller may let go of the script once play() returns.
  setScript(nullptr);
}

void Host::runInteractive() {
  setScript(nullptr);
  run();
}

void Host::shutdown() {
  // The player was built on runner_ and json_, so it goes before the runner is shut down. Java
  // stops last, because the runner was launched with its environment.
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
  const std::string data = dataDir(argc > 0 ? argv[0] : nullptr);
  std::error_code ec;
  if (options.assetsDir.empty() && !fs::is_directory(data + "/res", ec))
    std::fprintf(stderr,
                 "%s: no resource folder at %s/res: the pictures and sounds will be missing "
                 "(--assets DIR names one)\n",
                 program.c_str(), data.c_str());

  // Only the developer's command line reads --monkey, and only where the monkey is linked.
  if (options.monkeyEvents && setup.runMonkey) {
    if (options.scriptFile) {
      std::fprintf(stderr, "%s: --monkey: makes its own input and takes no --script\n",
                   program.c_str());
      return 2;
    }
    Host host(std::move(options), createHeadlessPlatform(), false, setup);
    if (!host.launch(data)) return 1;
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
  if (!host.launch(data)) return 1;
  host.setScript(interactive ? nullptr : &script);
  host.run();
  host.shutdown();
  return 0;
}

}  // namespace engine
