/*
 * Pins the exact text that the JSON number, seconds, string and nested-value writers append. Three
 * small wrappers hand the append functions a fresh string, so a table row compares one input with
 * one complete output. The last test instead drives a JsonWriter step by step and reads the string
 * it was built on once the outer object is closed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "host/JsonWriter.h"

using engine::appendJsonNumber;
using engine::appendJsonSeconds;
using engine::appendJsonString;

namespace {

std::string number(double v) {
  std::string s;
  appendJsonNumber(s, v);
  return s;
}
std::string seconds(double v) {
  std::string s;
  appendJsonSeconds(s, v);
  return s;
}
std::string quoted(const std::string& text) {
  std::string s;
  appendJsonString(s, text);
  return s;
}

TEST(JsonNumber, IntegersWithoutPointOthersToSixSignificantDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  // The integer rows keep all their digits, so 1e12 is written out in full, while 1234567.5 is
  // rounded to six digits and takes an exponent. JSON has no NaN or infinity, hence null.
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {270, "270"},
      {-3, "-3"},
      {0, "0"},
      {-0.0, "0"},
      {1e12, "1000000000000"},
      {0.5, "0.5"},
      {double(0.1f), "0.1"},  // float noise does not show
      {double(269.99998f), "270"},
      {1.0 / 3, "0.333333"},
      {-101.66666, "-101.667"},
      {1234567.5, "1.23457e+06"},  // still a JSON number
      {1e-7, "1e-07"},
      {std::nan(""), "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(number(c.in), c.out) << c.in;
}

TEST(JsonNumber, SecondsToSixDecimalsTrimmed) {
  EXPECT_EQ(seconds(0), "0");
  EXPECT_EQ(seconds(1.0 / 60), "0.016667");
  EXPECT_EQ(seconds(90.0 / 60), "1.5");
  EXPECT_EQ(seconds(6000.0 / 60), "100");
  EXPECT_EQ(seconds(6001.0 / 60), "100.016667");  // more than 6 significant digits
  // Rounds to zero at six decimals, and the minus sign has to go with the digits.
  EXPECT_EQ(seconds(-0.0000001), "0");
}

TEST(JsonString, EscapesAndUtf8) {
  const struct {
    // A std::string, not a char pointer, so the row with an embedded NUL keeps its six bytes.
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("nul\0in", 6), "\"nul\\u0000in\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x88",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x88\""},
      // Not UTF-8: a stray byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF.
      {"a\xff", "\"a\xef\xbf\xbd\""},
      {"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  // Invalid input costs one U+FFFD per byte, not per sequence: the cut two-byte row gives two, the
  // four-byte row past U+10FFFF gives four.
  for (const auto& c : cases) EXPECT_EQ(quoted(c.in), c.out) << c.in;
}

TEST(JsonWriter, PlacesCommasInNestedValues) {
  std::string out;
  engine::JsonWriter w(out);
  w.beginObject();
  w.field("a", 1);
  w.key("b");
  w.beginArray();
  // The first element takes no comma, and closing it must leave the array expecting one before the
  // next.
  w.beginObject();
  w.endObject();
  w.beginArray();
  w.endArray();
  w.null();
  w.boolean(false);
  w.endArray();
  w.pair("p", 1.5, -2);
  w.field("s", "x");
  w.endObject();
  EXPECT_EQ(out, R"({"a":1,"b":[{},[],null,false],"p":[1.5,-2],"s":"x"})");
}

}  // namespace
