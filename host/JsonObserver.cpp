/*
 * Prints each engine event as one JSON line, stamped with the time last given to setTime(). A
 * handler calls begin(), adds its fields to the writer it gets back, and calls end(), which prints
 * and flushes. All handlers share one writer and buffer, so a line must be ended before the next
 * is begun.
 */
#include "host/JsonObserver.h"

namespace engine {

// Clearing drops the line printed before. At 0.5 s the type "end" starts as {"t":0.5,"type":"end"
// and stays open for more fields.
void JsonObserver::openLine(JsonWriter& w, const char* type) const {
  w.buffer().clear();
  w.beginObject();
  w.key("t");
  w.seconds(time_);
  w.field("type", type);
}

void JsonObserver::closeLine(JsonWriter& w) {
  w.endObject();
  std::string& line = w.buffer();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

// Returns the shared writer itself; a second begin() before end() would wipe the unfinished line.
JsonWriter& JsonObserver::begin(const char* type) {
  openLine(writer_, type);
  return writer_;
}

void JsonObserver::onLog(int priority, const char* tag, const char* text) {
  JsonWriter& w = begin("log");
  w.field("priority", priority);
  w.field("tag", tag);
  w.field("text", text);
  end();
}

void JsonObserver::onMusic(const char* path, bool loop) {
  JsonWriter& w = begin("music");
  w.field("path", path);
  w.field("loop", loop);
  end();
}

void JsonObserver::onMusicStop() {
  begin("music-stop");
  end();
}

void JsonObserver::onSound(const char* path, bool loop, float pitch, float pan, float gain) {
  JsonWriter& w = begin("sound");
  w.field("path", path);
  w.field("loop", loop);
  // Widening 0.1f gives 0.100000001..., but number() keeps six significant digits, so 0.1 is
  // printed.
  w.field("pitch", double(pitch));
  w.field("pan", double(pan));
  w.field("gain", double(gain));
  end();
}

void JsonObserver::onVibrate(float seconds) {
  JsonWriter& w = begin("vibrate");
  w.field("seconds", double(seconds));
  end();
}

void JsonObserver::onJava(const char* classPath, const char* method, const char* signature,
                          bool ok) {
  JsonWriter& w = begin("java");
  w.field("class", classPath);
  w.field("method", method);
  w.field("signature", signature);
  w.field("ok", ok);
  end();
}

void JsonObserver::onScene(const char* screen, const char* transition, float duration) {
  JsonWriter& w = begin("scene");
  w.field("screen", screen);
  w.field("transition", transition);
  w.field("duration", double(duration));
  end();
}

void JsonObserver::onEnd() {
  begin("end");
  end();
}

}  // namespace engine
