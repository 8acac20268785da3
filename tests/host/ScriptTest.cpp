/*
 * Checks how script text turns into a list of commands: the frame count worked out for a wait, and
 * the kind, line number, point or file name kept for the others.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/Script.h"

using engine::Script;
using Kind = engine::ScriptCommand::Kind;

namespace {

// A wait of S seconds runs round(S x 60) frames, halves rounded up, with no binary rounding
// of the decimal on the way.
TEST(Script, WaitFramesAreExact) {
  // 0.025 x 60 is 1.5, so 2 frames; 0.00833333 x 60 is 0.4999998, so 0. The 22-digit row lies so
  // close below a half that a double would round it to 0.5 and give 1.
  const struct {
    const char* seconds;
    int64_t frames;
  } cases[] = {
      {"0", 0},          {"1", 60},
      {"0.5", 30},       {".5", 30},
      {"2.", 120},       {"0.025", 2},
      {"0.0083333", 0},  {"0.00833334", 1},
      {"0.00833333", 0}, {"0.0083333333333333333333", 0},
      {"000.0500", 3},   {"1000000", 60000000},
  };
  for (const auto& c : cases) {
    Script s;
    std::string message;
    ASSERT_TRUE(s.parseText(std::string("wait ") + c.seconds, message)) << message;
    ASSERT_EQ(s.commands().size(), 1u);
    EXPECT_EQ(s.commands()[0].frames, c.frames) << c.seconds;
  }
}

TEST(Script, CommandsKeepTheirLinesAndValues) {
  Script s;
  std::string message;
  ASSERT_TRUE(
      s.parseText("# start\n\ntap 10.5 -2\ndown 1 2\nup +3 4\nkey back\nbackground\nforeground\n"
                  "dump\nshot a b.png\n",
                  message))
      << message;
  const auto& c = s.commands();
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].kind, Kind::Tap);
  // Lines count from 1 and include the comment and the blank line above.
  EXPECT_EQ(c[0].line, 3);
  EXPECT_FLOAT_EQ(c[0].point.x, 10.5f);
  EXPECT_FLOAT_EQ(c[0].point.y, -2);
  EXPECT_EQ(c[1].kind, Kind::Down);
  EXPECT_EQ(c[2].kind, Kind::Up);
  EXPECT_FLOAT_EQ(c[2].point.x, 3);
  EXPECT_EQ(c[3].kind, Kind::KeyBack);
  EXPECT_EQ(c[4].kind, Kind::Background);
  EXPECT_EQ(c[5].kind, Kind::Foreground);
  EXPECT_EQ(c[6].kind, Kind::Dump);
  EXPECT_EQ(c[7].kind, Kind::Shot);
  // The name runs to the end of the line, spaces included.
  EXPECT_EQ(c[7].file, "a b.png");
  EXPECT_EQ(c[7].line, 10);
}

}  // namespace
