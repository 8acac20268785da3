#pragma once

#include <cstdio>
#include <string>

#include "engine/Observer.h"
#include "host/JsonWriter.h"

namespace engine {

// Turns what the engine tells its observer into JSON Lines: one object a line, each with
// "t" (seconds since launch) and "type", flushed line by line so that a reader sees every
// event as soon as it happens. The line buffer is kept, so an event allocates nothing once
// the buffer has grown.
class JsonObserver : public Observer {
 public:
  explicit JsonObserver(std::FILE* out) : out_(out) { line_.reserve(4096); }

  // The time stamped on the lines that follow.
  void setTime(double seconds) { time_ = seconds; }
  double time() const { return time_; }

  void onLog(int priority, const char* tag, const char* text) override;
  void onMusic(const char* path, bool loop) override;
  void onMusicStop() override;
  void onSound(const char* path, bool loop, float pitch, float pan, float gain) override;
  void onVibrate(float seconds) override;
  void onJava(const char* classPath, const char* method, const char* signature, bool ok) override;
  void onScene(const char* screen, const char* transition, float duration) override;
  void onEnd() override;

  // A line of the given type written into a buffer of the caller's: openLine() starts it
  // with "t" and "type", the caller adds its fields, closeLine() ends and prints it. A dump
  // uses its own buffer, since a game's code may log while the dump is being written.
  void openLine(JsonWriter& w, const char* type) const;
  void closeLine(JsonWriter& w);

 private:
  JsonWriter& begin(const char* type);
  void end() { closeLine(writer_); }

  std::FILE* out_;
  std::string line_;
  JsonWriter writer_{line_};
  double time_ = 0;
};

}  // namespace engine
