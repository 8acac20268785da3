#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Appends JSON to a string that the caller owns and reuses, so that writing an event line
// allocates nothing once the buffer has grown. Commas are placed by looking at the last
// character written, which keeps the writer free of a nesting stack.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);

  void string(std::string_view text);
  // Integral values print without a decimal point; others with up to 6 significant digits;
  // NaN and infinities, which JSON cannot hold, as null.
  void number(double value);
  void integer(int64_t value);
  void boolean(bool value);
  void null();
  // Seconds with at most 6 decimals, trailing zeros trimmed ("0.016667", "1.5", "2").
  void seconds(double value);

  // Shorthands for "key": value.
  void field(std::string_view name, std::string_view text) { key(name), string(text); }
  void field(std::string_view name, const char* text) { key(name), string(text ? text : ""); }
  void field(std::string_view name, double value) { key(name), number(value); }
  void field(std::string_view name, int value) { key(name), integer(value); }
  void field(std::string_view name, bool value) { key(name), boolean(value); }
  void pair(std::string_view name, double x, double y);

  std::string& buffer() { return out_; }

 private:
  void separate();
  std::string& out_;
};

// The number formats on their own, for tests and other writers.
void appendJsonNumber(std::string& out, double value);
void appendJsonSeconds(std::string& out, double value);
// Quoted and escaped; bytes that are not well-formed UTF-8 become U+FFFD.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace engine
