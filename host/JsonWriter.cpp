#include "host/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one (overlong forms,
// surrogates and code points past U+10FFFF included).
size_t utf8Length(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const auto cont = [&](size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // UTF-16 surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// to_chars rather than printf: the JVM sets the process locale at start-up, and a locale
// with a decimal comma must not reach the output.
void appendChars(std::string& out, double value, std::chars_format format, int precision) {
  char buf[64];
#if defined(__cpp_lib_to_chars)
  auto r = std::to_chars(buf, buf + sizeof buf, value, format, precision);
  out.append(buf, r.ptr);
#else
  // A standard library without floating-point to_chars (emscripten's) has a locale that is
  // always "C", and to_chars with a precision is defined as printf's output.
  const int n = std::snprintf(buf, sizeof buf, format == std::chars_format::fixed ? "%.*f" : "%.*g",
                              precision, value);
  out.append(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
#endif
}

void trimFraction(std::string& out, size_t start) {
  if (out.find('.', start) == std::string::npos) return;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
}

}  // namespace

void appendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += '0';  // also for -0
    return;
  }
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
    out.append(buf, r.ptr);
    return;
  }
  // General format drops the point when rounding to 6 digits leaves no fraction.
  appendChars(out, value, std::chars_format::general, 6);
}

void appendJsonSeconds(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  const size_t start = out.size();
  appendChars(out, value, std::chars_format::fixed, 6);
  trimFraction(out, start);
  if (out.compare(start, std::string::npos, "-0") == 0) out.replace(start, 2, "0");
}

void appendJsonString(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t n = utf8Length(text, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

void JsonWriter::separate() {
  if (out_.empty()) return;
  const char last = out_.back();
  if (last != '{' && last != '[' && last != ':' && last != '\n') out_ += ',';
}

void JsonWriter::beginObject() {
  separate();
  out_ += '{';
}
void JsonWriter::endObject() {
  out_ += '}';
}
void JsonWriter::beginArray() {
  separate();
  out_ += '[';
}
void JsonWriter::endArray() {
  out_ += ']';
}
void JsonWriter::key(std::string_view name) {
  separate();
  appendJsonString(out_, name);
  out_ += ':';
}
void JsonWriter::string(std::string_view text) {
  separate();
  appendJsonString(out_, text);
}
void JsonWriter::number(double value) {
  separate();
  appendJsonNumber(out_, value);
}
void JsonWriter::integer(int64_t value) {
  separate();
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}
void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}
void JsonWriter::null() {
  separate();
  out_ += "null";
}
void JsonWriter::seconds(double value) {
  separate();
  appendJsonSeconds(out_, value);
}
void JsonWriter::pair(std::string_view name, double x, double y) {
  key(name);
  beginArray();
  number(x);
  number(y);
  endArray();
}

}  // namespace engine
