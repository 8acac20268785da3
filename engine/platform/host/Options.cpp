/*
 * Turns the command line into an Options value, or into a message that says why it was refused.
 * Options::parse walks the arguments once, splits "--name=value" where it finds it, and matches
 * each name in turn; the helpers above it check numbers, screen sizes and folders. The first bad
 * argument ends the walk, and so does a request for help, so what follows either is not looked at.
 * Given twice, an option that takes a value keeps the last one.
 */
#include "engine/platform/host/Options.h"

#include <sys/stat.h>

#include <charconv>
#include <string_view>

namespace engine {
namespace {

// The usage text and the refusal message for --screen spell this limit out as 8192, so a change
// here must be made there too.
constexpr int kMaxScreenSide = 8192;

// The whole text must be digits that fit in 64 bits: "12x" stops short of the end and
// "18446744073709551616" overflows, so both fail. The value may already be overwritten on failure,
// as with the 12 of "12x".
bool parseUnsigned(std::string_view text, uint64_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Splits at the first x: "800x600" gives 800 and 600, while "1x2x3" fails because "2x3" is not a
// number. The range is checked on the 64-bit values, before the narrowing to int, and w and h are
// written only when both sides pass.
bool parseScreen(std::string_view text, int& w, int& h) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  uint64_t a = 0, b = 0;
  if (!parseUnsigned(text.substr(0, x), a) || !parseUnsigned(text.substr(x + 1), b)) return false;
  if (a < 1 || a > kMaxScreenSide || b < 1 || b > kMaxScreenSide) return false;
  w = int(a);
  h = int(b);
  return true;
}

// False also for a path that does not exist or cannot be examined; a symbolic link to a folder
// counts as a folder.
bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string Options::usage(const char* program) {
  std::string p = program && *program ? program : "partygame";
  return "usage: " + p +
         " [--headless] [--screen WxH] [--seed N] [--no-java] [--assets DIR] [--script FILE]\n"
         "\n"
         "  --headless      no window and no sound device; fixed frames of 1/60 s\n"
         "  --screen WxH    the device's screen in pixels (default 1080x1920, each side 1..8192)\n"
         "  --seed N        seed of the random source, 0..18446744073709551615 (default: clock)\n"
         "  --no-java       start no JVM; every Java call then fails\n"
         "  --assets DIR    resource folder (default: the folder res beside the executable)\n"
         "  --script FILE   commands to run (default: standard input; with a window and no\n"
         "                  script, the game is played interactively)\n"
         "  --monkey N      random input events (not built yet)\n"
         "  --help          this text\n"
         "\n"
         "Script commands, one a line (# starts a comment line):\n"
         "  wait S | tap X Y | down X Y | up X Y | key back | background | foreground |\n"
         "  dump | shot FILE.png\n"
         "Output: JSON Lines on standard output. Exit status: 0 done, 1 failed to start,\n"
         "2 bad option or script.\n";
}

Options::Outcome Options::parse(int argc, const char* const* argv, Options& out,
                                std::string& message) {
  // Clears whatever the caller had in out. After a refusal it may hold the options read so far, so
  // only the Run outcome makes it fit for use.
  out = Options();
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    // Only long options are split: "--seed=7" becomes the name "--seed" and the value "7". "-h=1"
    // stays whole and ends up as an unknown option.
    if (arg.starts_with("--")) {
      if (size_t eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    const std::string optName(name);
    auto refuse = [&](const std::string& why) {
      message = optName + ": " + why;
      return Outcome::Refused;
    };
    // Takes the option's value; false when there is none.
    std::string_view value;
    auto takeValue = [&]() {
      if (inlineValue) {
        value = *inlineValue;
        return true;
      }
      if (i + 1 >= argc) return false;
      // Moves the loop's own index on, so that the value is not read again as an argument. "--seed
      // 7" thus uses up two arguments and "--seed=7" one.
      value = argv[++i];
      return true;
    };

    if (name == "--help" || name == "-h") {
      if (inlineValue) return refuse("takes no value");
      return Outcome::Help;
    }
    if (name == "--headless" || name == "--no-java") {
      if (inlineValue) return refuse("takes no value");
      (name == "--headless" ? out.headless : out.noJava) = true;
      continue;
    }
    if (name == "--screen") {
      if (!takeValue()) return refuse("needs a value WxH");
      if (!parseScreen(value, out.screenWidth, out.screenHeight))
        return refuse("'" + std::string(value) +
                      "' is not WxH with each side a whole number from 1 to 8192");
      continue;
    }
    if (name == "--seed") {
      uint64_t seed = 0;
      if (!takeValue()) return refuse("needs a value N");
      if (!parseUnsigned(value, seed))
        return refuse("'" + std::string(value) +
                      "' is not a whole number from 0 to 18446744073709551615");
      out.seed = seed;
      continue;
    }
    if (name == "--assets") {
      // "--assets=" does supply a value, but an empty one, hence the second test.
      if (!takeValue() || value.empty()) return refuse("needs a folder");
      if (!isDirectory(std::string(value)))
        return refuse("'" + std::string(value) + "' is not a folder");
      out.assetsDir = std::string(value);
      continue;
    }
    if (name == "--script") {
      if (!takeValue() || value.empty()) return refuse("needs a file");
      // Only the name is kept here; whether the file can be read shows when Host::main opens it.
      out.scriptFile = std::string(value);
      continue;
    }
    if (name == "--monkey") {
      uint64_t events = 0;
      if (!takeValue()) return refuse("needs a number of events");
      if (!parseUnsigned(value, events) || events == 0)
        return refuse("'" + std::string(value) + "' is not a positive whole number");
      out.monkeyEvents = events;
      continue;
    }
    if (arg.starts_with("-")) return refuse("unknown option");
    message = "'" + std::string(arg) + "': unexpected argument (the script is given with --script)";
    return Outcome::Refused;
  }
  return Outcome::Run;
}

}  // namespace engine
