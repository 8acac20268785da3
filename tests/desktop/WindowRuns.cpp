/*
 * Runs apps for the window tests, collects what they log and compares screenshots with expected
 * colours and pictures. A scripted run writes its script, log and error text into the test's
 * folder and hands back the status with both texts. A run by hand starts the app, then polls the X
 * server until a window of its class shows.
 */
#include "tests/desktop/WindowRuns.h"

#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/render/AdBanner.h"
#include "tests/desktop/XGrab.h"

namespace desktop_test {

using engine::AdBanner;
using engine::Vec2;

std::string shotDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Needs a running test to take its name from. A fixture's member initialisers qualify, since the
  // test is already current when its fixture is built.
  const std::string dir = std::string(DESKTOP_SHOT_DIR) + "/" + info->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

AppRun runScript(const std::string& exe, const std::string& dir, const std::string& script,
                 std::vector<std::string> options, const std::vector<std::string>& environment) {
  const std::string scriptPath = dir + "/script.txt";
  // The unnamed stream closes at the end of this statement, so the script is fully on disk before
  // the app starts.
  std::ofstream(scriptPath) << script;
  std::vector<std::string> argv{exe, "--script", scriptPath, "--seed", "7"};
  argv.insert(argv.end(), options.begin(), options.end());
  Process p;
  AppRun r;
  // A failed start leaves status at -1 and both texts empty.
  if (!p.start(argv, dir + "/out.jsonl", dir + "/err.txt", environment)) return r;
  r.status = p.wait(120);
  r.out = readFile(dir + "/out.jsonl");
  r.err = readFile(dir + "/err.txt");
  return r;
}

std::string shotLine(const std::string& dir, const char* name) {
  return "shot " + dir + "/" + name + "\n";
}

Rgba rgba(engine::Color4B c) {
  return {c.r, c.g, c.b, c.a};
}

void expectBanner(const Shot& s, float designWidth) {
  const float x0 = (designWidth - AdBanner::kWidth) / 2;
  // The banner's width cancels out: for a design 540 wide this is 270 - 44 = 226, and the letter
  // is sampled at x 230.
  const float letters = x0 + (AdBanner::kWidth - 88) / 2;
  EXPECT_COLOUR(s, Vec2(x0 + 1, 40), rgba(AdBanner::kBorder), 3, "banner border");
  EXPECT_COLOUR(s, Vec2(x0 + 60, 40), rgba(AdBanner::kFill), 3, "banner fill");
  EXPECT_COLOUR(s, Vec2(letters + 4, 40), rgba(AdBanner::kText), 3, "banner letter");
}

std::vector<Vec2> touches(const std::string& log, const std::string& kind) {
  std::vector<Vec2> found;
  // The kind is pasted in as regex text, so special characters in it keep their regex meaning.
  const std::regex line("touch " + kind + " (?:at|to) ([-0-9.]+) ([-0-9.]+)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it)
    found.push_back({std::stof((*it)[1]), std::stof((*it)[2])});
  return found;
}

void pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool waitForLog(const std::string& path, const std::string& text, size_t count) {
  return waitUntil([&] {
    const std::string log = readFile(path);
    size_t seen = 0;
    // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++seen;
    return seen >= count;
  });
}

std::string windowOf(Process& app, const std::string& className) {
  unsigned long id = 0;
  // The app's end also stops the wait, so a crash at start does not cost the full deadline.
  waitUntil([&] { return (id = findWindow(className)) != 0 || !app.running(); });
  return id ? std::to_string(id) : "";
}

std::string startInWindow(Process& app, const std::string& dir) {
  if (!app.start({DESKTOP_TESTAPP, "--seed", "7"}, dir + "/out.jsonl", dir + "/err.txt")) return "";
  return windowOf(app, "desktop_testapp");
}

#ifdef PARTYGAME_EXE
Image resource(const char* path) {
  Image img;
  // The window under test is under 1.25 screen pixels per design pixel: 1x pictures.
  EXPECT_TRUE(img.load(std::string(PARTYGAME_RES_DIR) + "/1x/" + path)) << path;
  return img;
}

void expectPictures(const Shot& shot, const char* screen, const std::vector<Placed>& pictures,
                    const std::vector<std::vector<size_t>>& coveredBy) {
  const engine::Rect banner{0, 0, 540, AdBanner::kHeight};
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Placed& p = pictures[i];
    // Before coveredBy[i] is read, so an unchecked picture's entry there is never used.
    if (!p.check) continue;
    const Image img = resource(p.path);
    std::vector<engine::Rect> covered{banner};
    for (size_t j : coveredBy[i]) {
      const Image other = resource(pictures[j].path);
      covered.push_back(placed(other, pictures[j].at, pictures[j].scale, pictures[j].anchor));
    }
    const PictureCheck c = checkPicture(shot, img, p.at, p.scale, p.anchor, covered);
    // Without this floor, a picture wholly covered would pass the next check with 0 of 0.
    EXPECT_GE(c.sampled, 20) << screen << ": " << p.path << " has too little of it in view";
    // Nine tenths in whole numbers: of 20 samples, 18 pass (180 >= 180) and 17 fail.
    EXPECT_GE(c.matched * 10, c.sampled * 9)
        << screen << ": " << p.path << " matches at " << c.matched << " of " << c.sampled
        << " samples; first miss: " << c.firstMiss;
  }
}
#endif

}  // namespace desktop_test
