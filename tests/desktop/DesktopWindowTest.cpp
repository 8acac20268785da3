// The desktop window end to end, under a virtual X display: the app is started as a player
// would start it, driven by a script (or by the mouse and keyboard), and what it drew is read
// back from its screenshots and checked pixel by pixel.

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "engine/render/AdBanner.h"
#include "tests/desktop/Process.h"
#include "tests/desktop/Shots.h"
#include "tests/desktop/TestPictures.h"
#include "tests/desktop/XGrab.h"

using namespace desktop_test;
using engine::AdBanner;
using engine::Size;
using engine::Vec2;

namespace {

const Size kDesign{540, 960};

std::string shotDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string dir = std::string(DESKTOP_SHOT_DIR) + "/" + info->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

struct AppRun {
  int status = -1;
  std::string out, err;
};

// Runs an executable in the window with a script; the script's `shot` lines name files in
// dir, so they are written as dir/NAME. The environment changes are Process::start's.
AppRun runScript(const std::string& exe, const std::string& dir, const std::string& script,
                 std::vector<std::string> options = {},
                 const std::vector<std::string>& environment = {}) {
  const std::string scriptPath = dir + "/script.txt";
  std::ofstream(scriptPath) << script;
  std::vector<std::string> argv{exe, "--script", scriptPath, "--seed", "7"};
  argv.insert(argv.end(), options.begin(), options.end());
  Process p;
  AppRun r;
  if (!p.start(argv, dir + "/out.jsonl", dir + "/err.txt", environment)) return r;
  r.status = p.wait(120);
  r.out = readFile(dir + "/out.jsonl");
  r.err = readFile(dir + "/err.txt");
  return r;
}

std::string shotLine(const std::string& dir, const char* name) {
  return "shot " + dir + "/" + name + "\n";
}

#define EXPECT_COLOUR(shot, point, want, tolerance, what)                                   \
  do {                                                                                      \
    const Rgba got_ = (shot).at(point);                                                     \
    EXPECT_TRUE(close(got_, (want), (tolerance)))                                           \
        << what << " at design " << (point).x << "," << (point).y << ": want " << str(want) \
        << ", got " << str(got_);                                                           \
  } while (0)

Rgba rgba(engine::Color4B c) {
  return {c.r, c.g, c.b, c.a};
}

// The banner strip's three colours at their places: the light border at its left edge, the
// dark fill and the first letter's left leg.
void expectBanner(const Shot& s, float designWidth) {
  const float x0 = (designWidth - AdBanner::kWidth) / 2;
  const float letters = x0 + (AdBanner::kWidth - 88) / 2;
  EXPECT_COLOUR(s, Vec2(x0 + 1, 40), rgba(AdBanner::kBorder), 3, "banner border");
  EXPECT_COLOUR(s, Vec2(x0 + 60, 40), rgba(AdBanner::kFill), 3, "banner fill");
  EXPECT_COLOUR(s, Vec2(letters + 4, 40), rgba(AdBanner::kText), 3, "banner letter");
}

TEST(DesktopWindow, DrawsEveryPictureWhereTheSceneGraphPutsIt) {
  const std::string dir = shotDir();
  const AppRun r = runScript(DESKTOP_TESTAPP, dir, "wait 0.1\n" + shotLine(dir, "pictures.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  Shot s;
  ASSERT_TRUE(s.load(dir + "/pictures.png", kDesign)) << r.err;
  EXPECT_EQ(s.image.width, 540);
  EXPECT_EQ(s.image.height, 960);

  // Rows of a picture run from its top: the first rows are drawn at the top of the sprite.
  const Vec2 q = kQuartersAt;
  EXPECT_COLOUR(s, Vec2(q.x - 32, q.y + 32), kTopLeft, 2, "quarters, top left");
  EXPECT_COLOUR(s, Vec2(q.x + 32, q.y + 32), kTopRight, 2, "quarters, top right");
  EXPECT_COLOUR(s, Vec2(q.x - 32, q.y - 32), kBottomLeft, 2, "quarters, bottom left");
  EXPECT_COLOUR(s, Vec2(q.x + 32, q.y - 32), kBottomRight, 2, "quarters, bottom right");
  // Scale 2 of a 64-pixel picture: 128 wide about its centre, and nothing beyond.
  EXPECT_COLOUR(s, Vec2(q.x - 62, q.y - 32), kBottomLeft, 2, "quarters' left edge");
  EXPECT_COLOUR(s, Vec2(q.x - 67, q.y - 32), kBackground, 2, "left of the quarters");
  EXPECT_COLOUR(s, Vec2(q.x, q.y + 67), kBackground, 2, "above the quarters");

  // Turned a quarter clockwise by its parent: top left goes to top right, and so on round.
  const Vec2 t = kTurnedAt;
  EXPECT_COLOUR(s, Vec2(t.x + 32, t.y + 32), kTopLeft, 2, "turned, top right");
  EXPECT_COLOUR(s, Vec2(t.x + 32, t.y - 32), kTopRight, 2, "turned, bottom right");
  EXPECT_COLOUR(s, Vec2(t.x - 32, t.y + 32), kBottomLeft, 2, "turned, top left");
  EXPECT_COLOUR(s, Vec2(t.x - 32, t.y - 32), kBottomRight, 2, "turned, bottom left");

  // Anchored at its bottom-left corner.
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 2, kCornerAt.y + 2), kOrange, 2, "corner sprite");
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 38, kCornerAt.y + 38), kOrange, 2, "corner sprite");
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 45, kCornerAt.y + 20), kBackground, 2, "right of it");
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 20, kCornerAt.y - 5), kBackground, 2, "below it");

  EXPECT_COLOUR(s, kFadedAt, over(kRed, 128, kBackground), 3, "red at opacity 128");
  // A straight-alpha picture: a quarter of white over the background, not a saturated white.
  EXPECT_COLOUR(s, kGlassAt, over(kGlass, 255, kBackground), 3, "white at alpha 64");
  EXPECT_COLOUR(s, kHiddenAt, kBackground, 2, "a hidden sprite");

  // Between a red texel and a transparent one the picture fades from red to the background;
  // the transparent texel's green must not show anywhere in between.
  const Vec2 e = kEdgeAt;
  EXPECT_COLOUR(s, Vec2(e.x + 10, e.y + 50), kRed, 2, "edge, red texel");
  EXPECT_COLOUR(s, Vec2(e.x + 190, e.y + 50), kBackground, 2, "edge, transparent texel");
  EXPECT_COLOUR(s, Vec2(e.x + 100, e.y + 50), over(kRed, 128, kBackground), 6, "edge, halfway");
  for (float x = e.x + 50; x <= e.x + 150; x += 5) {
    const Rgba c = s.at({x, e.y + 50});
    EXPECT_LE(c.g, kBackground.g + 2) << "green bleeds in at design x " << x << ": " << str(c);
  }

  // The banner is up from start-up, as the app's Java part says.
  expectBanner(s, kDesign.width);
  EXPECT_COLOUR(s, Vec2(270, 90), kBackground, 2, "just above the banner");
}

TEST(DesktopWindow, FadesThroughBlackToTheNextSceneAndDropsTheBannerWhenHidden) {
  const std::string dir = shotDir();
  const std::string script = "tap 440 200\nwait 0.1\n" + shotLine(dir, "no_banner.png") +
                             "tap 100 200\nwait 0.25\n" + shotLine(dir, "fade_out.png") +
                             "wait 0.5\n" + shotLine(dir, "fade_in.png") + "wait 0.75\n" +
                             shotLine(dir, "next.png");
  const AppRun r = runScript(DESKTOP_TESTAPP, dir, script);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("touch began at 440.0 200.0"), std::string::npos) << r.err;

  Shot noBanner, out, in, next;
  ASSERT_TRUE(noBanner.load(dir + "/no_banner.png", kDesign));
  ASSERT_TRUE(out.load(dir + "/fade_out.png", kDesign));
  ASSERT_TRUE(in.load(dir + "/fade_in.png", kDesign));
  ASSERT_TRUE(next.load(dir + "/next.png", kDesign));

  EXPECT_COLOUR(noBanner, Vec2(270, 40), kBackground, 2, "where the banner was");
  EXPECT_COLOUR(noBanner, Vec2(30, 40), kBackground, 2, "where the banner was");

  // A quarter into the fade the old scene is half veiled, three quarters in the new one is.
  const Vec2 p{270, 650};
  for (auto [shot, scene, what] : {std::tuple{&out, kBackground, "fading out"},
                                   std::tuple{&in, kSecondBackground, "fading in"}}) {
    const Rgba c = shot->at(p);
    const double k = double(c.b) / scene.b;
    EXPECT_GT(k, 0.3) << what << ": " << str(c);
    EXPECT_LT(k, 0.7) << what << ": " << str(c);
    EXPECT_TRUE(close(c, over({0, 0, 0, 255}, int(std::lround((1 - k) * 255)), scene), 4))
        << what << ": a veil of black keeps the scene's hue, got " << str(c);
  }
  EXPECT_COLOUR(next, p, kSecondBackground, 2, "after the fade");
  EXPECT_COLOUR(next, Vec2(270, 40), kSecondBackground, 2, "still no banner");
}

TEST(DesktopWindow, ASteadySceneDrawnInTheWindowAllocatesNothing) {
  // Something moves every frame and the banner is asked for every frame; the pictures are
  // all uploaded in the first second, which is not counted.
  const std::string dir = shotDir();
  const AppRun r = runScript(DESKTOP_TESTAPP, dir, "wait 6\nkey back\nkey back\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  const std::regex line("allocations per second of a steady scene:([ 0-9]*) \\(([0-9]+) in all\\)");
  ASSERT_TRUE(std::regex_search(r.err, m, line)) << r.err;
  EXPECT_GT(std::stol(m[2]), 1000) << "the counter sees the start-up's allocations";
  std::istringstream seconds(m[1]);
  std::vector<long> counts;
  for (long n; seconds >> n;) counts.push_back(n);
  ASSERT_GE(counts.size(), 4u) << r.err;
  for (size_t i = 0; i < counts.size(); ++i)
    EXPECT_EQ(counts[i], 0) << "second " << i + 2 << " of the scene allocated";
}

TEST(DesktopWindow, WithoutJavaThereIsNoBannerStrip) {
  const std::string dir = shotDir();
  const AppRun r = runScript(DESKTOP_TESTAPP, dir, shotLine(dir, "no_java.png"), {"--no-java"});
  ASSERT_EQ(r.status, 0) << r.err;
  Shot s;
  ASSERT_TRUE(s.load(dir + "/no_java.png", kDesign));
  EXPECT_COLOUR(s, Vec2(270, 40), kBackground, 2, "where the banner would be");
  EXPECT_COLOUR(s, kFadedAt, over(kRed, 128, kBackground), 3, "red at opacity 128");
}

TEST(DesktopWindow, ATabletScreenGetsItsDesignHeightAndTheWindowItsShape) {
  const std::string dir = shotDir();
  const AppRun r =
      runScript(DESKTOP_TESTAPP, dir, shotLine(dir, "tablet.png"), {"--screen", "1536x2048"});
  ASSERT_EQ(r.status, 0) << r.err;
  Shot s;
  const Size design{540, 720};  // 540 wide, 2048 / (1536 / 540) rounded up
  ASSERT_TRUE(s.load(dir + "/tablet.png", design));
  EXPECT_EQ(s.image.width, 540);
  EXPECT_EQ(s.image.height, 720);
  EXPECT_COLOUR(s, Vec2(kCornerAt.x + 2, kCornerAt.y + 2), kOrange, 2, "corner sprite");
  EXPECT_COLOUR(s, kFadedAt, over(kRed, 128, kBackground), 3, "red at opacity 128");
  // The quarters' bottom row reaches into the top of this shorter design area.
  EXPECT_COLOUR(s, Vec2(kQuartersAt.x - 32, 718), kBottomLeft, 2, "quarters, cut by the top");
  expectBanner(s, design.width);
}

// Lines "touch <kind> at|to X Y" the test app wrote, as design points.
std::vector<Vec2> touches(const std::string& log, const std::string& kind) {
  std::vector<Vec2> found;
  const std::regex line("touch " + kind + " (?:at|to) ([-0-9.]+) ([-0-9.]+)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it)
    found.push_back({std::stof((*it)[1]), std::stof((*it)[2])});
  return found;
}

void pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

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
bool waitForLog(const std::string& path, const std::string& text, size_t count = 1) {
  return waitUntil([&] {
    const std::string log = readFile(path);
    size_t seen = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++seen;
    return seen >= count;
  });
}

// The id of a running app's window once it is shown, or "" if the app ends first.
std::string windowOf(Process& app, const std::string& className) {
  unsigned long id = 0;
  waitUntil([&] { return (id = findWindow(className)) != 0 || !app.running(); });
  return id ? std::to_string(id) : "";
}

// Starts the test app in real time (no script) and returns its window's id, once shown.
std::string startInWindow(Process& app, const std::string& dir) {
  if (!app.start({DESKTOP_TESTAPP, "--seed", "7"}, dir + "/out.jsonl", dir + "/err.txt")) return "";
  return windowOf(app, "desktop_testapp");
}

const std::string xdo = "xdotool ";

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

TEST_F(WindowByHand, TheMouseIsTheFingerThroughTheLetterboxAndEscapeIsBack) {
  const auto level = [](float v) { return uint8_t(std::lround(v * 255)); };
  const Rgba kSurround{level(engine::SurroundColour::r), level(engine::SurroundColour::g),
                       level(engine::SurroundColour::b), 255};
  // Wider than tall: the portrait picture sits in the middle of the surround.
  shell(xdo + "windowsize " + id + " 800 600");
  EXPECT_TRUE(waitUntil([&] {
    return shell(xdo + "getwindowgeometry " + id).find("800x600") != std::string::npos;
  })) << "the window keeps its size";
  const engine::Letterbox box = engine::Letterbox::fit(kDesign, 800, 600);
  ASSERT_EQ(box.height, 600);

  // The window is grabbed once it shows the letterbox (it redraws every frame). Waiting for
  // that first also makes sure the app has taken in the new size before the mouse acts.
  Image seen;
  bool readable = true;
  const bool letterboxed = waitUntil([&] {
    readable = grabWindow(std::stoul(id), seen);
    return !readable || (seen.width == 800 && close(seen.at(10, 300), kSurround, 1) &&
                         close(seen.at(box.x + 2, 300), kBackground, 2));
  });
  ASSERT_TRUE(readable);
  ASSERT_TRUE(letterboxed) << "the window never showed the letterbox";
  // Press in the middle, drag to the right, let go: one touch, design coordinates.
  shell(xdo + "mousemove --window " + id + " 400 300 mousedown 1");
  EXPECT_TRUE(waitForLog(err, "touch began"));
  shell(xdo + "mousemove --window " + id + " 420 300");
  EXPECT_TRUE(waitForLog(err, "touch moved"));
  shell(xdo + "mouseup 1");
  EXPECT_TRUE(waitForLog(err, "touch ended"));
  // A press on the surround touches nothing; the mouse's back button is the back key. Events
  // come in order, so once the back is seen the press before it has been dealt with.
  shell(xdo + "mousemove --window " + id + " 50 300 click 1");
  shell(xdo + "click 8");
  EXPECT_TRUE(waitForLog(err, "back 1"));

  Shot grabbed;
  grabbed.image = seen;
  grabbed.box = box;
  stbi_write_png((dir + "/grab.png").c_str(), seen.width, seen.height, 4, seen.px.data(),
                 seen.width * 4);
  EXPECT_EQ(seen.width, 800);
  EXPECT_EQ(seen.height, 600);
  EXPECT_TRUE(close(seen.at(10, 300), kSurround, 1)) << "left of it: " << str(seen.at(10, 300));
  EXPECT_TRUE(close(seen.at(790, 300), kSurround, 1)) << "right of it";
  EXPECT_TRUE(close(seen.at(box.x + 2, 300), kBackground, 2)) << "picture's left edge";
  EXPECT_TRUE(close(seen.at(box.x + box.width - 3, 300), kBackground, 2)) << "its right edge";
  EXPECT_COLOUR(grabbed, kFadedAt, over(kRed, 128, kBackground), 3, "red at opacity 128");
  EXPECT_COLOUR(grabbed, Vec2(270, 40), rgba(AdBanner::kFill), 3, "banner, letterboxed too");

  shell(xdo + "key --window " + id + " Escape");
  EXPECT_EQ(app.wait(30), 0);
  const std::string log = readFile(dir + "/err.txt");
  const std::vector<Vec2> began = touches(log, "began"), moved = touches(log, "moved"),
                          ended = touches(log, "ended");
  ASSERT_EQ(began.size(), 1u) << log;
  const Vec2 expectDown = box.toDesign(400, 300), expectUp = box.toDesign(420, 300);
  EXPECT_NEAR(began[0].x, expectDown.x, 1.0f);
  EXPECT_NEAR(began[0].y, 480, 1.0f);
  ASSERT_FALSE(moved.empty()) << log;
  EXPECT_NEAR(moved.back().x, expectUp.x, 1.0f);
  ASSERT_EQ(ended.size(), 1u) << log;
  EXPECT_NEAR(ended[0].x, expectUp.x, 1.0f);
  EXPECT_NEAR(ended[0].y, 480, 1.0f);
  EXPECT_GT(expectUp.x - expectDown.x, 20.0f) << "a drag of 20 window pixels is more design pixels";
  EXPECT_NE(log.find("back 1"), std::string::npos) << "the mouse's back button" << log;
  EXPECT_NE(log.find("back 2"), std::string::npos) << "Escape" << log;
}

// A press that gives the window the focus is a touch like any other, also when the app reads
// the focus and the press together, as it does when it is busy (a loaded machine, a slow
// first frame) at the moment of the click. Stopping the app makes it read them together.
TEST_F(WindowByHand, APressThatGivesTheWindowTheFocusIsATouch) {
  ASSERT_TRUE(app.suspend());
  const bool refocused = refocusWindow(std::stoul(id));
  shell(xdo + "mousemove --window " + id + " 270 480 mousedown 1");
  ASSERT_TRUE(app.resume());
  ASSERT_TRUE(refocused);
  EXPECT_TRUE(waitForLog(err, "touch began at 270.0 480.0")) << readFile(err);
  shell(xdo + "mouseup 1");
  EXPECT_TRUE(waitForLog(err, "touch ended"));
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_TRUE(waitForLog(err, "back 1"));
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_EQ(app.wait(30), 0);
}

#ifdef PARTYGAME_EXE
// A picture of the game's own, as the build made it.
Image resource(const char* path) {
  Image img;
  // The window under test is under 1.25 screen pixels per design pixel: 1x pictures.
  EXPECT_TRUE(img.load(std::string(PARTYGAME_RES_DIR) + "/1x/" + path)) << path;
  return img;
}

struct Placed {
  const char* path;
  Vec2 at;
  float scale;
  Vec2 anchor{0.5f, 0.5f};
  bool check = true;  // false: only named as lying over others (it is moving)
};

// Every picture in the list must show, at its place, in nine of ten of its flat pixels
// that are not covered (by what the list names as lying over it, or by the banner's strip).
void expectPictures(const Shot& shot, const char* screen, const std::vector<Placed>& pictures,
                    const std::vector<std::vector<size_t>>& coveredBy) {
  const engine::Rect banner{0, 0, 540, AdBanner::kHeight};
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Placed& p = pictures[i];
    if (!p.check) continue;
    const Image img = resource(p.path);
    std::vector<engine::Rect> covered{banner};
    for (size_t j : coveredBy[i]) {
      const Image other = resource(pictures[j].path);
      covered.push_back(placed(other, pictures[j].at, pictures[j].scale, pictures[j].anchor));
    }
    const PictureCheck c = checkPicture(shot, img, p.at, p.scale, p.anchor, covered);
    EXPECT_GE(c.sampled, 20) << screen << ": " << p.path << " has too little of it in view";
    EXPECT_GE(c.matched * 10, c.sampled * 9)
        << screen << ": " << p.path << " matches at " << c.matched << " of " << c.sampled
        << " samples; first miss: " << c.firstMiss;
  }
}

TEST(DesktopGame, TitleGameChoiceCountPanelAndEggGameShowTheirPictures) {
  const std::string dir = shotDir();
  // Positions as the screens lay them out on the 540 x 960 design of a 1080 x 1920 phone.
  const Vec2 start{270, 320}, eggCard{155, 596};
  // The count panel has grown to 1.05 about the window's centre.
  auto panel = [](float x, float y) {
    return Vec2(270 + 1.05f * (x - 270), 480 + 1.05f * (y - 480));
  };
  const Vec2 safePlus = panel(290, 575), ok = panel(210, 340);
  char taps[256];
  std::snprintf(taps, sizeof taps, "tap %g %g\n", double(start.x), double(start.y));
  std::string script =
      "wait 2.5\n" + shotLine(dir, "title.png") + taps + "wait 1.5\n" + shotLine(dir, "choice.png");
  std::snprintf(taps, sizeof taps, "tap %g %g\nwait 1.5\n", double(eggCard.x), double(eggCard.y));
  script += taps + shotLine(dir, "panel.png");
  std::snprintf(taps, sizeof taps, "tap %g %g\nwait 0.2\ntap %g %g\nwait 1.5\n", double(safePlus.x),
                double(safePlus.y), double(ok.x), double(ok.y));
  script += taps + shotLine(dir, "egg.png");
  const AppRun r = runScript(PARTYGAME_EXE, dir, script);
  ASSERT_EQ(r.status, 0) << r.err;

  Shot title, choice, count, egg;
  ASSERT_TRUE(title.load(dir + "/title.png", kDesign));
  ASSERT_TRUE(choice.load(dir + "/choice.png", kDesign));
  ASSERT_TRUE(count.load(dir + "/panel.png", kDesign));
  ASSERT_TRUE(egg.load(dir + "/egg.png", kDesign));

  // The two title words have landed; the start button is over everything.
  expectPictures(title, "title",
                 {{"main/main.png", {0, 0}, 0.85f, {0, 0}},
                  {"main/title.png", {270, 670}, 0.85f},
                  {"main/game.png", {270, 560}, 0.85f},
                  {"main/start_1.png", start, 1}},
                 {{1, 2, 3}, {2, 3}, {3}, {}});
  expectPictures(choice, "game choice",
                 {{"game/background.png", {270, 480}, 0.87f},
                  {"game/egg_1.png", eggCard, 0.8f},
                  {"game/radish_1.png", {385, 596}, 0.8f},
                  {"game/dog_1.png", {155, 262}, 0.8f},
                  {"game/balloon_1.png", {385, 262}, 0.8f}},
                 {{1, 2, 3, 4}, {}, {}, {}, {}});
  // Both counts at 0: the plus buttons are lit, the numbers read 0.
  expectPictures(count, "count panel",
                 {{"number/number_0.png", panel(215, 575), 0.735f},
                  {"number/number_0.png", panel(215, 415), 0.735f},
                  {"number/plus.png", safePlus, 0.735f},
                  {"number/ok_4.png", ok, 0.735f}},
                 {{}, {}, {}, {}});
  // One egg somewhere on the egg game's background.
  const Image eggBackground = resource("egg/background.png");
  const PictureCheck c = checkPicture(egg, eggBackground, {270, 480}, 0.85f, {0.5f, 0.5f},
                                      {{0, 0, 540, AdBanner::kHeight}});
  EXPECT_GE(c.sampled, 20);
  EXPECT_GE(c.matched * 100, c.sampled * 85)
      << "egg background matches at " << c.matched << " of " << c.sampled << "; " << c.firstMiss;
}

// A display number that nothing serves: no socket or lock of an X server has it.
std::string unservedDisplay() {
  for (int n = 4242;; ++n) {
    const std::string number = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
        !std::filesystem::exists("/tmp/.X" + number + "-lock"))
      return ":" + number;
  }
}

// With no display to reach, SDL would run the game on a driver that shows nothing, and the
// run would end with success having shown nobody anything. Only a driver asked for by name
// runs without a display.
TEST(NoDisplay, TheWindowIsRefusedWithOneLineAndStatus1UnlessTheOffscreenDriverIsAskedFor) {
  const std::string dir = shotDir();
  // Nothing that could lead SDL to some other display.
  const std::vector<std::string> away{"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
  auto with = [&](const std::string& change) {
    std::vector<std::string> env = away;
    env.push_back(change);
    return env;
  };
  const std::string unserved = unservedDisplay();
  const struct {
    std::vector<std::string> environment;
    std::string cause;
  } refused[] = {
      {with("DISPLAY"), "(DISPLAY is not set)"},
      {with("DISPLAY=" + unserved), "(the X display " + unserved + " could not be opened)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.cause);
    const AppRun r = runScript(PARTYGAME_EXE, dir, "wait 0.5\n" + shotLine(dir, "refused.png"), {},
                               c.environment);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string line = "E/desktop: no display could be reached " + c.cause +
                             ", so the window cannot be shown; SDL_VIDEODRIVER=offscreen runs "
                             "the game without one\n";
    const size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("E/"), at) << "one error line: " << r.err;
    EXPECT_EQ(r.err.find("E/", at + 1), std::string::npos) << "one error line: " << r.err;
    EXPECT_NE(r.err.find("the desktop platform could not be opened"), std::string::npos);
    EXPECT_EQ(r.out.find("\"type\":\"scene\""), std::string::npos) << "no scene ran";
    EXPECT_FALSE(std::filesystem::exists(dir + "/refused.png"));
  }

  // Asked for, the offscreen driver draws the title as a window would.
  std::vector<std::string> offscreen = with("DISPLAY");
  offscreen.push_back("SDL_VIDEODRIVER=offscreen");
  const AppRun r =
      runScript(PARTYGAME_EXE, dir, "wait 2.5\n" + shotLine(dir, "offscreen.png"), {}, offscreen);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("E/"), std::string::npos) << r.err;
  Shot title;
  ASSERT_TRUE(title.load(dir + "/offscreen.png", kDesign));
  expectPictures(title, "title offscreen",
                 {{"main/main.png", {0, 0}, 0.85f, {0, 0}},
                  {"main/title.png", {270, 670}, 0.85f},
                  {"main/game.png", {270, 560}, 0.85f},
                  {"main/start_1.png", {270, 320}, 1}},
                 {{1, 2, 3}, {2, 3}, {3}, {}});
}

// The other three games and a game-over panel, on the same 540 x 960 design. The radish and
// dog games start with no items, so only their own scenery shows; the balloon game has one
// hazard, found by touching every slot in turn (touches on empty slots change nothing).
TEST(DesktopGame, RadishDogBalloonAndGameOverShowTheirPictures) {
  const std::string dir = shotDir();
  auto panel = [](float x, float y) {
    return Vec2(270 + 1.05f * (x - 270), 480 + 1.05f * (y - 480));
  };
  const Vec2 ok = panel(210, 340), hazardPlus = panel(290, 415);
  std::string script = "wait 2.5\ntap 270 320\nwait 1.5\n";
  auto tap = [&script](Vec2 p) {
    char line[64];
    std::snprintf(line, sizeof line, "tap %g %g\n", double(p.x), double(p.y));
    script += line;
  };
  // Radish, no items; back to the choice.
  tap({385, 596});
  script += "wait 1.5\n";
  tap(ok);
  script += "wait 4.4\n" + shotLine(dir, "radish.png");
  tap({495, 915});
  script += "wait 1.5\n";
  // Dog, no items; back.
  tap({155, 262});
  script += "wait 1.5\n";
  tap(ok);
  script += "wait 4.4\n" + shotLine(dir, "dog.png");
  tap({495, 915});
  script += "wait 1.5\n";
  // Balloons, one hazard.
  tap({385, 262});
  script += "wait 1.5\n";
  tap(hazardPlus);
  script += "wait 0.2\n";
  tap(ok);
  script += "wait 4.4\n" + shotLine(dir, "balloon.png");
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 5; ++row) {
      tap({float((2 * column + 1) * 67), float((2 * row + 1) * 76 + 210)});
      script += "wait 0.8\n";
    }
  }
  script += "wait 3.8\n" + shotLine(dir, "gameover.png");
  const AppRun r = runScript(PARTYGAME_EXE, dir, script);
  ASSERT_EQ(r.status, 0) << r.err;

  Shot radish, dog, balloon, over;
  ASSERT_TRUE(radish.load(dir + "/radish.png", kDesign));
  ASSERT_TRUE(dog.load(dir + "/dog.png", kDesign));
  ASSERT_TRUE(balloon.load(dir + "/balloon.png", kDesign));
  ASSERT_TRUE(over.load(dir + "/gameover.png", kDesign));

  // The field over the sky, the sun in the field's clear top, the back button top right.
  expectPictures(radish, "radish game",
                 {{"radish/background.png", {270, 480}, 0.85f},
                  {"radish/sun.png", {20, 940}, 0.6f, {0, 1}},
                  {"common/back.png", {495, 915}, 1}},
                 {{2}, {2}, {}});
  // The house hangs from the top with the head in its doorway; in the fifth second the head
  // rests between tilts and the nose is shrinking over it.
  expectPictures(dog, "dog game",
                 {{"dog/dogbackground.png", {270, 480}, 0.85f},
                  {"dog/housebody.png", {270, 965}, 0.88f, {0.5f, 1}},
                  {"dog/doghead.png", {270, 660}, 1},
                  {"common/back.png", {495, 915}, 1},
                  {"dog/nose.png", {250, 620}, 1, {0.5f, 0.5f}, false}},
                 {{1, 2, 3}, {2, 3}, {4}, {}, {}});
  // One balloon stands somewhere on the fairground: nine of ten samples still match. (The
  // back button, bottom right, lies where the banner strip is left out of every check.)
  expectPictures(balloon, "balloon game", {{"balloon/bg_2.png", {270, 480}, 0.85f}}, {{}});
  // The board has fallen to the centre over the curtain; its two buttons have faded in.
  expectPictures(over, "game over",
                 {{"common/gameover.png", {270, 480}, 0.8f},
                  {"common/again.png", {210, 350}, 0.8f},
                  {"common/home.png", {330, 350}, 0.8f}},
                 {{1, 2}, {}, {}});
  // Under the curtain the fairground is dimmed: darker than the picture itself.
  const Image bg = resource("balloon/bg_2.png");
  const PictureCheck dimmed = checkPicture(over, bg, {270, 480}, 0.85f);
  EXPECT_LT(dimmed.matched * 10, dimmed.sampled) << "the curtain dims what lies under it";
}

// Mean gradient (of luminance, by central differences) over the pixels where either shot has
// a strong edge: the art's dark outlines, not the soft marks of its backgrounds. A picture
// made at the density it is shown at has steeper edges than a smaller one stretched there.
struct EdgeSharpness {
  double a = 0, b = 0;
  long edgePixels = 0;
};
EdgeSharpness edgeSharpness(const Image& a, const Image& b) {
  auto luma = [](const Image& im, int x, int y) {
    const Rgba c = im.at(x, y);
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  };
  auto gradient = [&](const Image& im, int x, int y) {
    const double gx = (luma(im, x + 1, y) - luma(im, x - 1, y)) / 2;
    const double gy = (luma(im, x, y + 1) - luma(im, x, y - 1)) / 2;
    return std::sqrt(gx * gx + gy * gy);
  };
  EdgeSharpness s;
  for (int y = 1; y + 1 < a.height; ++y)
    for (int x = 1; x + 1 < a.width; ++x) {
      const double ga = gradient(a, x, y), gb = gradient(b, x, y);
      if (std::max(ga, gb) < 64) continue;
      s.a += ga;
      s.b += gb;
      ++s.edgePixels;
    }
  if (s.edgePixels > 0) {
    s.a /= double(s.edgePixels);
    s.b /= double(s.edgePixels);
  }
  return s;
}

// Run on a monitor with room for a 1080 x 1920 window (see CMakeLists.txt): the phone's screen
// is shown pixel for pixel, which asks for 2x pictures. The same moment of the egg game with
// 1x pictures stretched to it is measurably softer.
TEST(BigMonitor, A1080x1920WindowDrawsFrom2xPicturesAndIsSharperThan1xStretched) {
  const std::string dir = shotDir();
  // To the egg game with two safe eggs, past its banners.
  const std::string script =
      "wait 2.5\ntap 270 320\nwait 1.5\ntap 155 596\nwait 1.5\ntap 290 575\ntap 290 575\n"
      "tap 210 340\nwait 5.5\ndump\n";
  const AppRun at2 = runScript(PARTYGAME_EXE, dir, script + shotLine(dir, "egg_2x.png"),
                               {"--screen", "1080x1920"});
  ASSERT_EQ(at2.status, 0) << at2.err;
  EXPECT_NE(at2.out.find("\"density\":2"), std::string::npos) << "the screen chose 2x";
  const AppRun at1 = runScript(PARTYGAME_EXE, dir, script + shotLine(dir, "egg_1x.png"),
                               {"--screen", "1080x1920", "--density", "1"});
  ASSERT_EQ(at1.status, 0) << at1.err;
  EXPECT_NE(at1.out.find("\"density\":1"), std::string::npos);

  Image sharp, soft;
  ASSERT_TRUE(sharp.load(dir + "/egg_2x.png"));
  ASSERT_TRUE(soft.load(dir + "/egg_1x.png"));
  ASSERT_EQ(sharp.width, 1080) << "the window shows the screen at its own size";
  ASSERT_EQ(sharp.height, 1920);
  ASSERT_EQ(soft.width, 1080);
  ASSERT_EQ(soft.height, 1920);
  const EdgeSharpness s = edgeSharpness(sharp, soft);
  std::printf("edge sharpness over %ld outline pixels: 2x pictures %.2f, 1x stretched %.2f\n",
              s.edgePixels, s.a, s.b);
  EXPECT_GT(s.edgePixels, 5000) << "the shots show the game's outlines";
  EXPECT_GT(s.a, 1.3 * s.b) << "2x pictures: " << s.a << ", 1x stretched: " << s.b;
}

// A window made bigger takes the density its drawable asks for at the next scene change; the
// screen being shown keeps its pictures.
TEST(BigMonitor, AWindowMadeBiggerTakes2xPicturesFromTheNextScreenOn) {
  if (shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  const std::string dir = shotDir();
  const std::string err = dir + "/err.txt";
  Process app;
  // A 540 x 960 screen: the window opens at 540 x 960, 1x.
  ASSERT_TRUE(app.start({PARTYGAME_EXE, "--seed", "7", "--no-java", "--screen", "540x960"},
                        dir + "/out.jsonl", err));
  const std::string id = windowOf(app, "partygame");
  ASSERT_FALSE(id.empty()) << "no window appeared\n" << readFile(err);
  ASSERT_TRUE(waitForLog(err, "pictures at 1x")) << readFile(err);

  shell(xdo + "windowsize " + id + " 1080 1920");
  waitUntil([&] {
    return shell(xdo + "getwindowgeometry " + id).find("1080x1920") != std::string::npos;
  });
  pause(500);  // frames at the new size, still on the title
  EXPECT_EQ(readFile(err).find("pictures at 2x"), std::string::npos)
      << "the title keeps its pictures while it runs";
  // The start button (design 270, 320) at 2 window pixels per design pixel.
  shell(xdo + "mousemove --window " + id + " 540 1280 click 1");
  EXPECT_TRUE(waitForLog(err, "pictures at 2x")) << readFile(err);
  // The back key on the game choice screen ends the app.
  ASSERT_TRUE(waitForLog(dir + "/out.jsonl", "\"screen\":\"GameScene\""));
  pause(1200);  // past the fade, which takes no input
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_EQ(app.wait(30), 0);
  const std::string log = readFile(err);
  const size_t at1 = log.find("pictures at 1x"), at2 = log.find("pictures at 2x");
  ASSERT_NE(at2, std::string::npos) << log;
  EXPECT_LT(at1, at2);
  EXPECT_EQ(log.find("pictures at 2x", at2 + 1), log.find("pictures at 2x took")) << log;
  const size_t most = log.find("pictures at 2x took at most");
  ASSERT_NE(most, std::string::npos) << log;
  EXPECT_EQ(log.find("took at most", most + 30), std::string::npos) << "said once\n" << log;
}

#endif

TEST_F(WindowByHand, HidingTheWindowLiftsTheFingerAndGoesToTheBackground) {
  shell(xdo + "mousemove --window " + id + " 270 480 mousedown 1");
  EXPECT_TRUE(waitForLog(err, "touch began"));
  // Without a window manager nothing can minimise a window; unmapping it is what a window
  // manager does when it does.
  shell(xdo + "windowunmap --sync " + id);
  EXPECT_TRUE(waitForLog(err, "background"));
  shell(xdo + "windowmap --sync " + id);
  EXPECT_TRUE(waitForLog(err, "foreground"));
  shell(xdo + "mouseup 1");
  // Two backs end the test app; apart, or the window system takes them for a key repeat.
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_TRUE(waitForLog(err, "back 1"));
  shell(xdo + "key --window " + id + " Escape");
  EXPECT_EQ(app.wait(30), 0);
  const std::string log = readFile(dir + "/err.txt");
  const size_t began = log.find("touch began at 270.0 480.0"), ended = log.find("touch ended"),
               background = log.find("D/desktop-test: background"),
               foreground = log.find("D/desktop-test: foreground");
  ASSERT_NE(began, std::string::npos) << log;
  ASSERT_NE(ended, std::string::npos) << "the finger is lifted when the window goes\n" << log;
  ASSERT_NE(background, std::string::npos) << log;
  ASSERT_NE(foreground, std::string::npos) << log;
  EXPECT_LT(began, ended);
  EXPECT_LT(ended, background);
  EXPECT_LT(background, foreground);
  // The button let go of after the window came back belongs to no touch.
  EXPECT_EQ(touches(log, "ended").size(), 1u) << log;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "no X display: run this through run_under_xvfb.sh\n");
    return 77;
  }
#ifdef DESKTOP_PRELOAD
  // The apps only, not this process (already running): see keep_libraries_loaded.c.
  ::setenv("LD_PRELOAD", DESKTOP_PRELOAD, 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);
#endif
  return RUN_ALL_TESTS();
}
