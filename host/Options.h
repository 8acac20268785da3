#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The options of the host, from the command line or from the page's address (boot.js turns
// the address's parameters into arguments). Every option is one entry of the table in
// Options.cpp, which parses the arguments for both and writes the usage text, so none of
// them can disagree. A value may follow its option as the next argument or after '='.
class Options {
 public:
  enum class Outcome { Run, Help, Refused };
  // Who reads the options: each takes the entries of the table that it has a use for. The
  // developer executable's command line takes the game's and the monkey's.
  enum class Reader { CommandLine, DeveloperCommandLine, Page };

  // out holds the defaults on entry. On Refused, message names the option and says what is
  // wrong with it. Given leftOut, a refused option is put there instead and the rest are
  // still read (a page has no command line to send back to).
  static Outcome parse(int argc, const char* const* argv, Options& out, std::string& message,
                       Reader reader = Reader::CommandLine,
                       std::vector<std::string>* leftOut = nullptr);
  static std::string usage(const char* program, Reader reader = Reader::CommandLine);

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
  std::optional<uint64_t> monkeyEvents;   // random input (the developer executable's monkey)
  bool drawEveryFrame = false;            // even a frame that looks like the last one shown
  bool printLines = true;  // the JSON Lines; a page prints them on its console with --log
};

}  // namespace engine
