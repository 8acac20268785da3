/*
 * Turns printf-style calls into single log lines. logWrite and logDebug both end in writeV, which
 * formats once into a local buffer, prints to standard error if that is on, and passes the same
 * text to the current observer.
 */
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/Observer.h"

namespace engine {
namespace {

Observer gSilent;
Observer* gObserver = &gSilent;
bool gToStderr = true;

char priorityLetter(int p) {
  switch (p) {
    case kLogVerbose:
      return 'V';
    case kLogDebug:
      return 'D';
    case kLogInfo:
      return 'I';
    case kLogWarn:
      return 'W';
    case kLogError:
      return 'E';
    default:
      return '?';
  }
}

void writeV(int priority, const char* tag, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (gToStderr) std::fprintf(stderr, "%c/%s: %s\n", priorityLetter(priority), tag, text);
  // The observer is told even when standard error is off.
  gObserver->onLog(priority, tag, text);
}

}  // namespace

Observer& observer() {
  return *gObserver;
}
void setObserver(Observer* o) {
  // Null becomes the silent observer, so writeV can call through the pointer unchecked.
  gObserver = o ? o : &gSilent;
}
void setLogToStderr(bool on) {
  gToStderr = on;
}

void logWrite(int priority, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  writeV(priority, tag, format, args);
  va_end(args);
}

void logDebug(const char* format, ...) {
  va_list args;
  va_start(args, format);
  writeV(kLogDebug, kEngineLogTag, format, args);
  va_end(args);
}

}  // namespace engine
