/*
 * Parses arguments into an Options and lays out the usage text, both by walking one table filtered
 * by who is asking. parse goes over argv twice: first looking only for a help request, then
 * handing each argument to readArg, which splits off an inline value, finds the entry, fetches its
 * value and calls the entry's apply. apply writes to the Options only when the text passes its
 * checks; otherwise the reason comes back and is prefixed with the option's name. Both passes must
 * agree on which arguments are values, so a change to how values are consumed belongs in both.
 */
#include "host/Options.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace engine {
namespace {

using Result = std::optional<std::string>;

// One command-line option. A flag has no valueName; an option with one takes exactly one
// value, handed verbatim to apply (so "--seed -1" reaches the seed's own check).
struct Spec {
  std::string_view name;       // "--screen"
  std::string_view valueName;  // "WxH"; empty for a flag
  std::string_view help;       // a line break continues the text on the next line
  // Stores the value in out, or returns why it is refused ("'x' is not a folder").
  Result (*apply)(std::string_view value, Options& out);
};

constexpr int kMaxScreenSide = 8192;
constexpr size_t kUsageWidth = 92;  // the synopsis wraps before this column

// The first-character test turns away empty text, signs and spaces; the end-pointer test turns
// away trailing characters; a number past 64 bits fails through ec. A failed call may still have
// written value ("12x" leaves 12), so callers pass a local and copy it on success.
bool parseUnsigned(std::string_view text, uint64_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Splits at the first x, so "1080x1920x2" leaves "1920x2" for the height and fails. w and h are
// written only once both sides pass, which keeps the defaults whole on a refusal.
bool parseScreen(std::string_view text, int& w, int& h) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  uint64_t a = 0, b = 0;
  if (!parseUnsigned(text.substr(0, x), a) || !parseUnsigned(text.substr(x + 1), b)) return false;
  // Tested while the numbers are still 64 bits wide: narrowed to int first, 4294967297 could pass
  // as 1.
  if (a < 1 || a > kMaxScreenSide || b < 1 || b > kMaxScreenSide) return false;
  w = int(a);
  h = int(b);
  return true;
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// gives false.
bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string quoted(std::string_view value) {
  return "'" + std::string(value) + "'";
}

// --help is answered by parse itself, before any other option is looked at further.
constexpr std::string_view kHelp = "--help";

// The order here is the order of the usage text. A new entry is accepted and listed for both
// command lines at once, but for the page only when its name is also in kPageReads. The lambdas
// become plain function pointers, so they cannot capture anything.
const std::array kTable = {
    Spec{"--headless", "", "no window and no sound device; fixed frames of 1/60 s",
         [](std::string_view, Options& o) -> Result {
           o.headless = true;
           return {};
         }},
    Spec{"--screen", "WxH", "the device's screen in pixels (default 1080x1920, each side 1..8192)",
         [](std::string_view v, Options& o) -> Result {
           if (parseScreen(v, o.screenWidth, o.screenHeight)) return {};
           return quoted(v) + " is not WxH with each side a whole number from 1 to 8192";
         }},
    Spec{"--density", "D",
         "pictures made for D pixels per design pixel, 1, 2 or 3 (default: as\n"
         "the screen's pixels per design pixel asks)",
         [](std::string_view v, Options& o) -> Result {
           // The length is tested first, so v[0] is not read from an empty view and "12" is
           // refused.
           if (v.size() != 1 || v[0] < '1' || v[0] > '3') return quoted(v) + " is not 1, 2 or 3";
           o.density = v[0] - '0';
           return {};
         }},
    Spec{"--seed", "N", "seed of the random source, 0..18446744073709551615 (default: clock)",
         [](std::string_view v, Options& o) -> Result {
           uint64_t seed = 0;
           if (!parseUnsigned(v, seed))
             return quoted(v) + " is not a whole number from 0 to 18446744073709551615";
           o.seed = seed;
           return {};
         }},
    Spec{"--no-java", "", "start no JVM; every Java call then fails",
         [](std::string_view, Options& o) -> Result {
           o.noJava = true;
           return {};
         }},
    Spec{"--assets", "DIR",
         "resource folder (default: res beside the executable, or share/partygame/res\n"
         "where it is installed)",
         [](std::string_view v, Options& o) -> Result {
           if (!isDirectory(std::string(v))) return quoted(v) + " is not a folder";
           o.assetsDir = std::string(v);
           return {};
         }},
    Spec{"--script", "FILE",
         "commands to run; - or none: standard input (with a window and no\n"
         "script, the game is played interactively)",
         [](std::string_view v, Options& o) -> Result {
           // Kept without opening the file, so a missing one is not noticed here; "-" stays as it
           // is for scriptFromStdin() to recognise.
           o.scriptFile = std::string(v);
           return {};
         }},
    Spec{"--monkey", "EVENTS",
         "play headless with EVENTS random input events, checking the game's\n"
         "rules after each",
         [](std::string_view v, Options& o) -> Result {
           uint64_t events = 0;
           if (!parseUnsigned(v, events) || events == 0)
             return quoted(v) + " is not a positive whole number";
           o.monkeyEvents = events;
           return {};
         }},
    Spec{"--draw-all", "",
         "draw every frame, even one like the last shown (what a still\n"
         "screen's cost is measured against)",
         [](std::string_view, Options& o) -> Result {
           o.drawEveryFrame = true;
           return {};
         }},
    Spec{"--log", "", "print the JSON Lines on the page's console",
         [](std::string_view, Options& o) -> Result {
           o.printLines = true;
           return {};
         }},
    Spec{kHelp, "", "this text (also -h)", [](std::string_view, Options&) -> Result { return {}; }},
};

// What the page's address can set; --log is the page's alone, since the command line always
// prints its lines. --monkey is the developer executable's alone, which has the monkey.
constexpr std::array<std::string_view, 5> kPageReads = {"--screen", "--seed", "--script", "--log",
                                                        "--draw-all"};
constexpr std::string_view kPageOnly = "--log";
constexpr std::string_view kDeveloperOnly = "--monkey";

// The command lines are defined by what they lack, the page by what it is granted. --help is not
// in the page's list, so there it is refused as an unknown option.
bool reads(Options::Reader reader, const Spec& s) {
  switch (reader) {
    case Options::Reader::CommandLine:
      return s.name != kPageOnly && s.name != kDeveloperOnly;
    case Options::Reader::DeveloperCommandLine:
      return s.name != kPageOnly;
    case Options::Reader::Page:
      break;
  }
  return std::find(kPageReads.begin(), kPageReads.end(), s.name) != kPageReads.end();
}

// The argument at i (and its value, which moves i on): Run when it was taken.
Options::Outcome readArg(int argc, const char* const* argv, int& i, Options& out,
                         std::string& message, Options::Reader reader) {
  using Outcome = Options::Outcome;
  const std::string_view arg = argv[i];
  std::string_view name = arg;
  std::optional<std::string_view> inlineValue;
  if (arg.starts_with("--")) {
    // Only the first '=' splits: "--assets=a=b" names the folder "a=b".
    if (size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
  }
  auto refuse = [&](std::string_view why) {
    message = std::string(name) + ": " + std::string(why);
    return Outcome::Refused;
  };
  // refuse holds name by reference, so messages after this line show the long form too.
  if (name == "-h") name = kHelp;
  // An entry this reader may not use counts as not found.
  const auto spec = std::find_if(kTable.begin(), kTable.end(),
                                 [&](const Spec& s) { return s.name == name && reads(reader, s); });
  if (spec == kTable.end()) {
    if (name == kDeveloperOnly && reader == Options::Reader::CommandLine)
      return refuse("only the developer executable, partygame-dev, has the monkey");
    if (arg.starts_with("-")) return refuse("unknown option");
    message = quoted(arg) + ": unexpected argument (the script is given with --script)";
    return Outcome::Refused;
  }

  std::string_view value;
  if (spec->valueName.empty()) {
    if (inlineValue) return refuse("takes no value");
  } else if (inlineValue) {
    value = *inlineValue;
  } else if (i + 1 < argc) {
    // Taken even when it starts with dashes. Moving i here keeps parse's loop from reading the
    // value as an option of its own.
    value = argv[++i];
  }
  // Covers "--seed=", an empty next argument, and an option that stands last with nothing after
  // it.
  if (!spec->valueName.empty() && value.empty())
    return refuse("needs a value " + std::string(spec->valueName));
  if (Result why = spec->apply(value, out)) return refuse(*why);
  if (spec->name == kHelp) return Outcome::Help;
  return Outcome::Run;
}

}  // namespace

std::string Options::usage(const char* program, Reader reader) {
  const std::string p = program && *program ? program : "partygame";
  std::string text = "usage: " + p;
  size_t column = text.size();
  const size_t indent = column;
  for (const Spec& s : kTable) {
    if (!reads(reader, s)) continue;
    std::string item = " [" + std::string(s.name);
    if (!s.valueName.empty()) item += " " + std::string(s.valueName);
    item += "]";
    // For "usage: partygame" the column starts at 16; the items up to [--no-java] bring it to 81,
    // and " [--assets DIR]" would make 96, so it moves to a new line under the first item.
    if (column + item.size() > kUsageWidth) {
      text += "\n" + std::string(indent, ' ');
      column = indent;
    }
    text += item;
    column += item.size();
  }
  text += "\n\n";

  // The widest name with its value sets the help column: "--script FILE" is 13 characters, so with
  // two spaces before and two after, the text starts after 17.
  size_t width = 0;
  for (const Spec& s : kTable)
    if (reads(reader, s))
      width = std::max(width, s.name.size() + (s.valueName.empty() ? 0 : s.valueName.size() + 1));
  for (const Spec& s : kTable) {
    if (!reads(reader, s)) continue;
    std::string head = "  " + std::string(s.name);
    if (!s.valueName.empty()) head += " " + std::string(s.valueName);
    head.resize(width + 4, ' ');
    std::string_view help = s.help;
    // first forces one pass even for an empty help text, so the option's name is still printed.
    for (bool first = true; !help.empty() || first; first = false) {
      const size_t nl = help.find('\n');
      text += (first ? head : std::string(width + 4, ' ')) + std::string(help.substr(0, nl)) + "\n";
      help = nl == std::string_view::npos ? std::string_view() : help.substr(nl + 1);
    }
  }
  text +=
      "\n"
      "Script commands, one a line (# starts a comment line):\n"
      "  wait S | tap X Y | down X Y | up X Y | key back | background | foreground |\n"
      "  dump | shot FILE.png\n"
      "Output: JSON Lines on standard output. Exit status: 0 done, 1 failed to start,\n"
      "2 bad option or script.\n";
  return text;
}

Options::Outcome Options::parse(int argc, const char* const* argv, Options& out,
                                std::string& message, Reader reader,
                                std::vector<std::string>* leftOut) {
  // Help comes first: a bad option or value beside it does not hide it. Values are stepped
  // over as the reading below takes them, so `--assets --help` still names a folder.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == kHelp || arg == "-h") && reader != Reader::Page) return Outcome::Help;
    const auto spec = std::find_if(kTable.begin(), kTable.end(), [&](const Spec& s) {
      return s.name == arg && reads(reader, s);
    });
    // "--seed=5" does not equal an entry's name, so nothing is skipped after it: its value is in
    // the same argument.
    if (spec != kTable.end() && !spec->valueName.empty()) ++i;
  }
  for (int i = 1; i < argc; ++i) {
    const Outcome outcome = readArg(argc, argv, i, out, message, reader);
    // readArg has already moved i past any value it took, so reading resumes at the next argument.
    // Without leftOut the refusal ends the parse, and options accepted before it remain in out.
    if (outcome == Outcome::Refused && leftOut) {
      leftOut->push_back(message);
      continue;
    }
    if (outcome != Outcome::Run) return outcome;
  }
  return Outcome::Run;
}

}  // namespace engine
