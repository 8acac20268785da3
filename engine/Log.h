#pragma once

namespace engine {

// Android log priorities.
enum LogPriority { kLogVerbose = 2, kLogDebug = 3, kLogInfo = 4, kLogWarn = 5, kLogError = 6 };

// Tag of the engine's own debug lines (the game's diagnostics go out under it too).
inline constexpr const char* kEngineLogTag = "engine";

// One line to the platform log ("D/tag: text" on standard error off Android) and to the
// observer. Lines longer than 1023 bytes are cut.
void logWrite(int priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The engine's debug facility: priority debug, the engine's tag.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Standard error output can be turned off (benchmarks, the monkey's long runs).
void setLogToStderr(bool on);

}  // namespace engine
