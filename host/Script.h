#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

// One line of a script.
struct ScriptCommand {
  enum class Kind { Wait, Tap, Down, Up, KeyBack, Background, Foreground, Dump, Shot };
  Kind kind = Kind::Wait;
  int line = 0;        // 1-based line number in the script
  int64_t frames = 0;  // wait: round(S x 60)
  Vec2 point;          // tap, down, up: window coordinates (design pixels, origin bottom-left)
  std::string file;    // shot
};

// A whole script, parsed before any of it runs so that a mistake on its last line costs
// nothing. One command a line; blank lines and lines whose first non-blank character is '#'
// are skipped.
class Script {
 public:
  // False on the first malformed line; message then names the line number and its text.
  bool parse(std::istream& in, std::string& message);
  bool parseText(const std::string& text, std::string& message);
  const std::vector<ScriptCommand>& commands() const { return commands_; }

  // The longest wait one command may ask for, in seconds (about eleven days of frames).
  static constexpr int64_t kMaxWaitSeconds = 1000000;
  // The most a script may hold, standard input too (read whole before it runs, as a file
  // is): a play through all four games is a few KiB, so these are far above any real
  // script, and they bound what an endless input costs.
  static constexpr size_t kMaxBytes = size_t(1) << 20;
  static constexpr size_t kMaxLineBytes = 4096;  // a line's bytes, without its end

 private:
  std::vector<ScriptCommand> commands_;
};

}  // namespace engine
