#include "host/Script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace engine {
namespace {

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool allDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A plain decimal: digits with an optional fraction, no sign, no exponent. Returns the frames
// round(S x 60) exactly, halves rounded up, by integer arithmetic: S = whole + digits/10^k.
bool parseWait(std::string_view s, int64_t& frames, std::string& why) {
  const size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) {
    why = "wait needs a non-negative decimal number of seconds, like 1 or 0.5";
    return false;
  }
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (whole.size() > 7) {
    why = "wait is longer than " + std::to_string(Script::kMaxWaitSeconds) + " seconds";
    return false;
  }
  // Digits past the ninth are dropped: they are far below the length of a frame.
  if (fraction.size() > 9) fraction = fraction.substr(0, 9);
  int64_t w = 0, f = 0, scale = 1;
  for (char c : whole) w = w * 10 + (c - '0');
  for (char c : fraction) {
    f = f * 10 + (c - '0');
    scale *= 10;
  }
  if (w > Script::kMaxWaitSeconds || (w == Script::kMaxWaitSeconds && f > 0)) {
    why = "wait is longer than " + std::to_string(Script::kMaxWaitSeconds) + " seconds";
    return false;
  }
  frames = w * 60 + (f * 120 + scale) / (2 * scale);
  return true;
}

// An optionally signed decimal, no exponent.
bool parseCoordinate(std::string_view s, float& value) {
  std::string_view body = s;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) body.remove_prefix(1);
  const size_t dot = body.find('.');
  std::string_view whole = body.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : body.substr(dot + 1);
  if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction))
    return false;
  double d = 0;
#if defined(__cpp_lib_to_chars)
  // from_chars takes no leading '+'.
  auto r = std::from_chars(body.data(), body.data() + body.size(), d);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return false;
#else
  // A standard library without floating-point from_chars (emscripten's) reads it with
  // strtod, in a locale that is always "C" there; the digits were checked above.
  const std::string digits(body);
  d = std::strtod(digits.c_str(), nullptr);
#endif
  if (s.front() == '-') d = -d;
  value = float(d);
  return std::isfinite(value);
}

bool endsWithPng(std::string_view s) {
  if (s.size() < 5) return false;
  std::string_view ext = s.substr(s.size() - 4);
  for (size_t i = 0; i < 4; ++i)
    if (char(std::tolower(static_cast<unsigned char>(ext[i]))) != ".png"[i]) return false;
  return true;
}

// Parses one non-blank, non-comment line; false with why set.
bool parseLine(std::string_view text, ScriptCommand& cmd, std::string& why) {
  const std::vector<std::string_view> w = splitWords(text);
  const std::string_view verb = w[0];
  const size_t args = w.size() - 1;
  auto noArguments = [&](ScriptCommand::Kind kind) {
    if (args != 0) {
      why = std::string(verb) + " takes no arguments";
      return false;
    }
    cmd.kind = kind;
    return true;
  };
  if (verb == "wait") {
    if (args != 1) {
      why = "wait needs one number of seconds";
      return false;
    }
    cmd.kind = ScriptCommand::Kind::Wait;
    return parseWait(w[1], cmd.frames, why);
  }
  if (verb == "tap" || verb == "down" || verb == "up") {
    cmd.kind = verb == "tap"    ? ScriptCommand::Kind::Tap
               : verb == "down" ? ScriptCommand::Kind::Down
                                : ScriptCommand::Kind::Up;
    if (args != 2 || !parseCoordinate(w[1], cmd.point.x) || !parseCoordinate(w[2], cmd.point.y)) {
      why = std::string(verb) + " needs two decimal coordinates X Y";
      return false;
    }
    return true;
  }
  if (verb == "key") {
    if (args != 1 || w[1] != "back") {
      why = "the only key is back: key back";
      return false;
    }
    cmd.kind = ScriptCommand::Kind::KeyBack;
    return true;
  }
  if (verb == "background") return noArguments(ScriptCommand::Kind::Background);
  if (verb == "foreground") return noArguments(ScriptCommand::Kind::Foreground);
  if (verb == "dump") return noArguments(ScriptCommand::Kind::Dump);
  if (verb == "shot") {
    // The file is the rest of the line, so a path may hold spaces.
    std::string_view rest = text.substr(text.find(verb) + verb.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    if (!endsWithPng(rest)) {
      why = "shot needs a file name ending in .png";
      return false;
    }
    cmd.kind = ScriptCommand::Kind::Shot;
    cmd.file = std::string(rest);
    return true;
  }
  why = "unknown command '" + std::string(verb) + "'";
  return false;
}

// A script line as an error message quotes it: control bytes shown as \xNN, and a long
// line cut, so that a binary or enormous line still gives a readable one-line message.
std::string quoted(const std::string& line) {
  constexpr size_t kMax = 120;
  std::string out;
  for (size_t i = 0; i < line.size() && i < kMax; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  if (line.size() > kMax) out += "...";
  return out;
}

}  // namespace

bool Script::parse(std::istream& in, std::string& message) {
  commands_.clear();
  const auto fail = [&](std::string why) {
    message = std::move(why);
    commands_.clear();
    return false;
  };
  std::string line;
  size_t total = 0;
  int number = 0;
  for (;;) {
    // A line is read up to its end or the bound, whichever comes first, so that what has no
    // end (a device, a stream of one endless line) costs no more than the bound.
    line.clear();
    bool ended = false, any = false;
    char c;
    while (in.get(c)) {
      any = true;
      if (++total > kMaxBytes)
        return fail("the script is longer than the " + std::to_string(kMaxBytes >> 20) +
                    " MiB a script may hold");
      if (c == '\n') {
        ended = true;
        break;
      }
      // One byte over is kept for a CR before the end, which the bound does not count.
      if (line.size() > kMaxLineBytes) break;
      line += c;
    }
    if (!any) break;
    ++number;
    if (!line.empty() && line.back() == '\r' && (ended || line.size() <= kMaxLineBytes))
      line.pop_back();
    if (line.size() > kMaxLineBytes)
      return fail("script line " + std::to_string(number) + ": '" + quoted(line) +
                  "': longer than the " + std::to_string(kMaxLineBytes) + " bytes a line may hold");
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') {
      if (!ended) break;
      continue;
    }
    ScriptCommand cmd;
    cmd.line = number;
    std::string why;
    if (!parseLine(line, cmd, why))
      return fail("script line " + std::to_string(number) + ": '" + quoted(line) +
                  "': " + quoted(why));
    commands_.push_back(std::move(cmd));
    if (!ended) break;
  }
  if (in.bad()) return fail("the script could not be read");
  return true;
}

bool Script::parseText(const std::string& text, std::string& message) {
  std::istringstream in(text);
  return parse(in, message);
}

}  // namespace engine
