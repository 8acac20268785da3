#pragma once

// What the window's end-to-end tests share: running an app in the window (by script, or in
// real time to be driven by hand), waiting on what it logs, and checking what it drew.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/Geometry.h"
#include "tests/desktop/Process.h"
#include "tests/desktop/Shots.h"
#include "tests/desktop/TestPictures.h"

namespace desktop_test {

inline constexpr engine::Size kDesign{540, 960};

// A folder of the current test's own, emptied.
std::string shotDir();

struct AppRun {
  int status = -1;
  std::string out, err;
};

// Runs an executable in the window with a script; the script's `shot` lines name files in
// dir, so they are written as dir/NAME. The environment changes are Process::start's.
AppRun runScript(const std::string& exe, const std::string& dir, const std::string& script,
                 std::vector<std::string> options = {},
                 const std::vector<std::string>& environment = {});

std::string shotLine(const std::string& dir, const char* name);

#define EXPECT_COLOUR(shot, point, want, tolerance, what)                                   \
  do {                                                                                      \
    const Rgba got_ = (shot).at(point);                                                     \
    EXPECT_TRUE(close(got_, (want), (tolerance)))                                           \
        << what << " at design " << (point).x << "," << (point).y << ": want " << str(want) \
        << ", got " << str(got_);                                                           \
  } while (0)

Rgba rgba(engine::Color4B c);

// The banner strip's three colours at their places: the light border at its left edge, the
// dark fill and the first letter's left leg.
void expectBanner(const Shot& s, float designWidth);

// Lines "touch <kind> at|to X Y" the test app wrote, as design points.
std::vector<engine::Vec2> touches(const std::string& log, const std::string& kind);

void pause(int ms);

// Waits until a condition holds: the window takes its input in real time, and on a busy
// machine no fixed pause is enough. The deadline is only there to end a run that hangs.
template <typename Condition>
bool waitUntil(Condition done, double seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pause(20);
  }
  return true;
}

// Waits until the app's log holds a text (count times).
bool waitForLog(const std::string& path, const std::string& text, size_t count = 1);

// The id of a running app's window once it is shown, or "" if the app ends first.
std::string windowOf(Process& app, const std::string& className);

// Starts the test app in real time (no script) and returns its window's id, once shown.
std::string startInWindow(Process& app, const std::string& dir);

inline const std::string xdo = "xdotool ";

// The test app in real time in its window, driven by hand through xdotool.
class WindowByHand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    id = startInWindow(app, dir);
    ASSERT_FALSE(id.empty()) << "no window appeared\n" << readFile(err);
  }
  const std::string dir = shotDir();
  const std::string err = dir + "/err.txt";
  Process app;
  std::string id;
};

#ifdef PARTYGAME_EXE
// A picture of the game's own, as the build made it.
Image resource(const char* path);

struct Placed {
  const char* path;
  engine::Vec2 at;
  float scale;
  engine::Vec2 anchor{0.5f, 0.5f};
  bool check = true;  // false: only named as lying over others (it is moving)
};

// Every picture in the list must show, at its place, in nine of ten of its flat pixels
// that are not covered (by what the list names as lying over it, or by the banner's strip).
void expectPictures(const Shot& shot, const char* screen, const std::vector<Placed>& pictures,
                    const std::vector<std::vector<size_t>>& coveredBy);
#endif

}  // namespace desktop_test
