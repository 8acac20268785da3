#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Runner.h"
#include "host/JsonObserver.h"
#include "host/Script.h"

namespace engine {

// Plays a script on fixed frames of 1/60 s, one frame per call, so that a platform which is
// called back once a frame (the browser) plays it exactly as a loop does: the commands
// before a frame run at once, a wait runs one of its frames per call. The script's input is
// the only input; a platform's quit still stops it.
class ScriptPlayer {
 public:
  // The script and the observer stay the caller's and must outlive the player.
  ScriptPlayer(Runner& runner, JsonObserver& json, const Script& script);

  // Runs the commands up to the next frame and that frame. False, with no frame run, once
  // the script is done or the app has ended; every call after that returns false too.
  bool step();
  bool done() const { return done_; }

 private:
  // An instant command (all but wait); false once the app has ended.
  bool perform(const ScriptCommand& command);
  void dump();
  bool finish() {
    done_ = true;
    return false;
  }

  Runner& runner_;
  JsonObserver& json_;
  const Script& script_;
  size_t next_ = 0;
  int64_t waitLeft_ = 0;
  bool started_ = false;
  bool done_ = false;
  std::string dumpLine_;
};

}  // namespace engine
