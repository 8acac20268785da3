#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine {

// The command line of the host. Every option is one entry of the table in Options.cpp,
// which both parses the arguments and writes the usage text, so the two cannot disagree.
// A value may follow its option as the next argument or after '='.
class Options {
 public:
  enum class Outcome { Run, Help, Refused };

  // On Refused, message names the option and says what is wrong with it.
  static Outcome parse(int argc, const char* const* argv, Options& out, std::string& message);
  static std::string usage(const char* program);

  // True when the script is read from standard input: no --script, or "--script -".
  bool scriptFromStdin() const { return !scriptFile || *scriptFile == "-"; }

  bool headless = false;
  int screenWidth = 1080;  // the device's screen in pixels, each side 1..8192
  int screenHeight = 1920;
  int density = 0;               // 0: chosen from the screen; else the pictures' density
  std::optional<uint64_t> seed;  // unset: seeded from the clock
  bool noJava = false;
  std::string assetsDir;                  // empty: the folder "res" beside the executable
  std::optional<std::string> scriptFile;  // unset: standard input, or play by hand in a window
  std::optional<uint64_t> monkeyEvents;   // random input, run by the monkey linked in
};

}  // namespace engine
