/*
 * Drives a Runner from a parsed script, one fixed frame per call to step. Each call runs instant
 * commands through perform until a wait leaves frames to spend, then steps and presents one frame.
 * The position in the script and the frames left carry over between calls, and finish latches the
 * end.
 */
#include "host/ScriptPlayer.h"

#include "host/JsonWriter.h"
#include "host/SceneDump.h"

namespace engine {

ScriptPlayer::ScriptPlayer(Runner& runner, JsonObserver& json, const Script& script)
    : runner_(runner), json_(json), script_(script) {}

void ScriptPlayer::dump() {
  JsonWriter w(dumpLine_);
  json_.openLine(w, "dump");
  SceneDump::writeFields(w);
  json_.closeLine(w);
}

bool ScriptPlayer::perform(const ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  using Type = InputEvent::Type;
  InputEvent e;
  e.location = c.point;
  switch (c.kind) {
    // step takes waits itself, so this case only completes the switch.
    case Kind::Wait:
      break;
    case Kind::Tap:
      e.type = Type::TouchDown;
      runner_.apply(e);
      // The touch-down alone can end the app; the touch-up is then not sent.
      if (runner_.ended()) return false;
      e.type = Type::TouchUp;
      runner_.apply(e);
      break;
    case Kind::Down:
      e.type = Type::TouchDown;
      runner_.apply(e);
      break;
    case Kind::Up:
      e.type = Type::TouchUp;
      runner_.apply(e);
      break;
    case Kind::KeyBack:
      e.type = Type::Back;
      runner_.apply(e);
      break;
    case Kind::Background:
      e.type = Type::Background;
      runner_.apply(e);
      break;
    case Kind::Foreground:
      e.type = Type::Foreground;
      runner_.apply(e);
      break;
    case Kind::Dump:
      dump();
      break;
    case Kind::Shot:
      // Shown first, so the picture is of this moment even before the first frame.
      runner_.present();
      runner_.screenshot(c.file);
      break;
  }
  return !runner_.ended();
}

bool ScriptPlayer::step() {
  if (done_) return false;
  if (!started_) {
    started_ = true;
    if (runner_.ended()) return finish();
    runner_.present();
  }
  const auto& commands = script_.commands();
  // A wait that rounds to 0 frames leaves the loop running, so the next command follows in the
  // same call. "wait 0.5" sets 30: this call spends one and the next 29 calls skip the loop.
  while (waitLeft_ == 0) {
    if (next_ == commands.size()) return finish();
    const ScriptCommand& c = commands[next_++];
    if (c.kind == ScriptCommand::Kind::Wait) {
      waitLeft_ = c.frames;
    } else if (!perform(c)) {
      return finish();
    }
  }
  --waitLeft_;
  // The quit check comes first, so a quit stops the script before another frame is stepped.
  if (!runner_.pollQuit() || !runner_.stepFixed()) return finish();
  runner_.present();
  return true;
}

}  // namespace engine
