/*
 * Records what the engine reports through its observer interface as plain values in order of
 * arrival, log lines in one vector and Java calls in another. The stream operators give a failed
 * comparison readable text.
 */
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/Observer.h"

// Keeps every log line and Java call the engine reports, for the tests to compare.
struct LogLine {
  int priority = 0;
  std::string tag;
  std::string text;
};

struct JavaEvent {
  std::string classPath;
  std::string method;
  std::string signature;
  bool ok = false;
  bool operator==(const JavaEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const JavaEvent& e) {
  return os << e.classPath << '.' << e.method << ' ' << e.signature << (e.ok ? " ok" : " failed");
}

inline std::ostream& operator<<(std::ostream& os, const LogLine& l) {
  return os << l.priority << '/' << l.tag << ": " << l.text;
}

class RecordingObserver : public engine::Observer {
 public:
  std::vector<LogLine> lines;
  std::vector<JavaEvent> events;

  // The strings are built from the char pointers, so a record outlives the caller's buffers, and
  // neither pointer may be null.
  void onLog(int priority, const char* tag, const char* text) override {
    lines.push_back({priority, tag, text});
  }
  void onJava(const char* classPath, const char* method, const char* signature, bool ok) override {
    events.push_back({classPath, method, signature, ok});
  }
};
