// The renderer's shortcuts leave the picture as it was: each busy moment of the game's
// screens (the benchmarks' scenarios, built from the real screens and pictures) is drawn into
// the same offscreen target as the reference (every quad as its node gives it, blended,
// tinted), with the shortcuts that change no pixel (flat pictures drawn as their colour,
// opaque pictures without blending, the lighter shaders), which must match it bit for bit, and with
// all of them (pictures cut to what shows of them, what they hide cut away, a backdrop for what
// stays), which may move a colour by a rounding and no more. Needs a display (run under Xvfb).

#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/GamePlay.h"
#include "bench/Scenarios.h"
#include "engine/DrawList.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "engine/render/FrameBatcher.h"
#include "engine/render/Gles2Renderer.h"
#include "game/screens/HelloWorld.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

SDL_Window* gWindow = nullptr;

// An offscreen colour target of a given size, bound while it lives.
class Target {
 public:
  Target(int width, int height) : width_(width), height_(height) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    // A depth buffer, as a window has one.
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~Target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &texture_);
  }
  bool complete() const { return complete_; }
  std::vector<uint8_t> read() const {
    std::vector<uint8_t> px(size_t(width_) * size_t(height_) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }

 private:
  int width_, height_;
  GLuint texture_ = 0, framebuffer_ = 0, depth_ = 0;
  bool complete_ = false;
};

struct Drawn {
  std::vector<uint8_t> pixels;
  size_t quads = 0;
  size_t opaqueBatches = 0;
};

using Shortcuts = FrameBatcher::Shortcuts;

// What the running scene shows now, drawn with the given shortcuts.
Drawn draw(Gles2Renderer& renderer, const Target& target, int width, int height,
           Shortcuts shortcuts) {
  DrawList list;
  list.setShortcuts(shortcuts != Shortcuts::kNone);
  buildDrawList(list);
  renderer.setShortcuts(shortcuts);
  renderer.begin(SceneManager::instance().winSize(), width, height);
  renderer.add(list);
  renderer.end();
  Drawn d;
  d.pixels = target.read();
  d.quads = list.quadCount();
  for (const DrawBatch& b : list.batches()) d.opaqueBatches += b.opaque() ? 1 : 0;
  return d;
}

// Pixels that differ, and the largest difference of a channel.
std::string compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int& differ,
                    int& worst) {
  differ = 0;
  worst = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    bool same = true;
    for (size_t c = 0; c < 4; ++c) {
      const int d = std::abs(int(a[i + c]) - int(b[i + c]));
      worst = std::max(worst, d);
      same = same && d == 0;
    }
    differ += same ? 0 : 1;
  }
  return std::to_string(differ) + " pixels differ, by up to " + std::to_string(worst);
}

// How far a colour may move by a piece's rounding: a level, and one more where two such
// meet (a blended edge over a cut background).
constexpr int kRounding = 2;

class DrawShortcuts : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    if (!gWindow) GTEST_SKIP() << "no GL ES 2 context (no display?)";
    const auto [w, h] = GetParam();
    bench::setUpEngine(1, w, h, true);
    ASSERT_TRUE(renderer.init());
  }
  void TearDown() override {
    if (!gWindow) return;
    renderer.shutdown();
    bench::tearDownEngine();
  }
  // Draws the moment both ways and compares; returns what the shortcuts drew.
  Drawn check(const std::string& what) {
    const auto [w, h] = GetParam();
    Target target(w, h);
    EXPECT_TRUE(target.complete());
    const Drawn reference = draw(renderer, target, w, h, Shortcuts::kNone);
    const Drawn exact = draw(renderer, target, w, h, Shortcuts::kExact);
    const Drawn fast = draw(renderer, target, w, h, Shortcuts::kAll);
    int differ = 0, worst = 0;
    std::string how = compare(exact.pixels, reference.pixels, differ, worst);
    EXPECT_EQ(differ, 0) << what << " at " << w << "x" << h << ": " << how;
    // Pictures cut into pieces interpolate their texture coordinates over other shapes, and
    // round a colour the other way now and then.
    how = compare(fast.pixels, reference.pixels, differ, worst);
    EXPECT_LE(worst, kRounding) << what << " at " << w << "x" << h << ": " << how;
    EXPECT_LE(differ, w * h / 100) << what << " at " << w << "x" << h << ": " << how;
    EXPECT_LE(fast.quads, reference.quads) << what;
    return fast;
  }
  // Prepares the moment (on an engine set up afresh where asked) and goes part-way into it,
  // where it is busiest; false, with the reason reported, where it cannot be prepared.
  bool toTheMoment(const bench::FrameScenario& s, bool freshEngine) {
    if (freshEngine) {
      const auto [w, h] = GetParam();
      bench::setUpEngine(1, w, h, true);
    }
    std::string why;
    const int window = s.prepare(why);
    if (window < 0) {
      ADD_FAILURE() << s.name << ": " << why;
      return false;
    }
    bench::step(std::min(window / 2, 20));
    return true;
  }
  Gles2Renderer renderer;
};

TEST_P(DrawShortcuts, EveryBusyMomentOfTheGameLooksTheSameWithAndWithout) {
  for (const bench::FrameScenario& s : bench::frameScenarios()) {
    if (!toTheMoment(s, false)) return;
    const size_t opaque = check(s.name).opaqueBatches;
    if (s.name == "BackgroundOnly") {
      EXPECT_EQ(opaque, 1u);
    }
  }
}

TEST_P(DrawShortcuts, AFadeLooksTheSameWhileItsVeilHidesEverythingAndAroundThat) {
  bench::show(HelloWorld::createScene());
  SceneManager::instance().replaceScene(HelloWorld::createScene(), 1.0f);
  // Darkening, black (the veil opaque: nothing under it is drawn), and clearing again.
  bench::step(10);
  check("fade, darkening");
  int frames = 10;
  while (SceneManager::instance().transitionVeil() * 255.0f + 0.5f < 255.0f && frames < 60) {
    bench::step(1);
    ++frames;
  }
  check("fade, black at frame " + std::to_string(frames));
  // Nothing on the screen is drawn under the black but the veil: the batcher cuts away what
  // lies under it, as under any opaque quad.
  DrawList list;
  buildDrawList(list);
  FrameBatcher batcher;
  batcher.append(list, [](const Texture* t) { return t ? 1u : 0u; });
  const Size win = SceneManager::instance().winSize();
  ASSERT_GT(batcher.quadCount(), 0u);
  for (size_t q = 0; q + 1 < batcher.quadCount(); ++q) {
    const Rect seen = clipTo(quadBounds(&batcher.vertices()[q * 4]), {0, 0, win.width, win.height});
    EXPECT_TRUE(seen.size.width <= 0 || seen.size.height <= 0) << "quad " << q;
  }
  bench::step(15);
  check("fade, clearing");
}

TEST_P(DrawShortcuts, WhatStaysTheSameIsDrawnFromItsBackdropPixelForPixel) {
  const auto [w, h] = GetParam();
  Target target(w, h);
  ASSERT_TRUE(target.complete());
  // The count panel zooming in over the dimmed choice screen: all but the panel stays.
  for (const bench::FrameScenario& s : bench::frameScenarios()) {
    if (s.name != "PanelZoom") continue;
    std::string why;
    ASSERT_GE(s.prepare(why), 0) << why;
  }
  bench::step(5);
  // Drawn once as it is, then twice more: the second draws the backdrop and then the frame
  // from it, the third only draws from it.
  draw(renderer, target, w, h, Shortcuts::kAll);
  const Drawn filled = draw(renderer, target, w, h, Shortcuts::kAll);
  EXPECT_GT(renderer.backdropQuads(), 0u);
  const Drawn used = draw(renderer, target, w, h, Shortcuts::kAll);
  EXPECT_GT(renderer.backdropQuads(), 0u);
  int differ = 0, worst = 0;
  std::string how = compare(used.pixels, filled.pixels, differ, worst);
  EXPECT_EQ(differ, 0) << "from the backdrop: " << how;
  how = compare(used.pixels, draw(renderer, target, w, h, Shortcuts::kNone).pixels, differ, worst);
  EXPECT_LE(worst, kRounding) << how;
  // The panel grows over what stays under it: drawn from the backdrop still, as the
  // reference draws it.
  bench::step(3);
  const Drawn moved = draw(renderer, target, w, h, Shortcuts::kAll);
  EXPECT_GT(renderer.backdropQuads(), 0u);
  how = compare(moved.pixels, draw(renderer, target, w, h, Shortcuts::kNone).pixels, differ, worst);
  EXPECT_LE(worst, kRounding) << "the panel grown: " << how;
  EXPECT_LE(differ, w * h / 100) << "the panel grown: " << how;
  EXPECT_NE(compare(moved.pixels, used.pixels, differ, worst), "0 pixels differ, by up to 0");
}

TEST_P(DrawShortcuts, PicturesDrawnFromTheirAtlasesLookAsEachDrawnFromItsOwnTexture) {
  const auto [w, h] = GetParam();
  // The same resources without the atlases' indexes: every picture a texture of its own.
  const fs::path alone = fs::path(testing::TempDir()) / ("alone-" + std::to_string(getpid()));
  fs::remove_all(alone);
  // Gone on every way out, a failed assertion's too.
  struct Removed {
    fs::path dir;
    ~Removed() {
      std::error_code e;
      fs::remove_all(dir, e);
      Resources::setRoot(PARTYGAME_RES_DIR);
    }
  } removed{alone};
  for (const auto& e : fs::recursive_directory_iterator(PARTYGAME_RES_DIR)) {
    const fs::path rel = fs::relative(e.path(), PARTYGAME_RES_DIR);
    if (e.is_directory())
      fs::create_directories(alone / rel);
    else if (rel.filename() != "atlas.txt")
      fs::copy_file(e.path(), alone / rel);
  }
  Target target(w, h);
  ASSERT_TRUE(target.complete());
  for (const bench::FrameScenario& s : bench::frameScenarios()) {
    if (!toTheMoment(s, true)) return;
    Drawn drawn[2];
    drawn[0] = draw(renderer, target, w, h, Shortcuts::kAll);
    size_t atlases = 0;
    DrawList list;
    buildDrawList(list);
    for (const DrawBatch& b : list.batches()) atlases += b.texture && b.texture->atlas();
    // The same moment with every picture read again, in place, from the copy.
    Resources::setRoot(alone.string());
    TextureCache& cache = SceneManager::instance().textureCache();
    const int density = cache.density();
    cache.setDensity(density == 1 ? 2 : 1);
    cache.setDensity(density);
    drawn[1] = draw(renderer, target, w, h, Shortcuts::kAll);
    buildDrawList(list);
    for (const DrawBatch& b : list.batches()) EXPECT_FALSE(b.texture && b.texture->atlas());
    if (s.name != "BackgroundOnly") {
      EXPECT_GT(atlases, 0u) << s.name << ": drawn from an atlas";
    }
    int differ = 0, worst = 0;
    const std::string how = compare(drawn[0].pixels, drawn[1].pixels, differ, worst);
    EXPECT_LE(worst, kRounding) << s.name << " at " << w << "x" << h << ": " << how;
    EXPECT_LE(differ, w * h / 100) << s.name << " at " << w << "x" << h << ": " << how;
  }
}

TEST_P(DrawShortcuts, APictureInSeveralAtlasesIsDrawnFromTheOneItsNeighboursAreDrawnFrom) {
  // The play flow's pictures (the back button) have a place in each game's atlas as well as in
  // their own folder's: over a game they cost no texture beyond what the game's own pictures
  // draw from.
  const auto [w, h] = GetParam();
  Target target(w, h);
  ASSERT_TRUE(target.complete());
  size_t shared = 0;
  for (const bench::FrameScenario& s : bench::frameScenarios()) {
    if (!toTheMoment(s, true)) return;
    // Every picture drawn (no backdrop, nothing cut away), in the second frame: a picture
    // found flat on its first draw is drawn as its colour after.
    draw(renderer, target, w, h, Shortcuts::kExact);
    draw(renderer, target, w, h, Shortcuts::kExact);
    DrawList list;
    buildDrawList(list);
    std::vector<const Texture*> own;
    size_t guests = 0;
    for (const DrawBatch& b : list.batches()) {
      if (!b.texture) continue;
      if (b.texture->atlasPlaces() > 1) {
        ++guests;
        continue;
      }
      const Texture* t = b.texture->atlas() ? b.texture->atlas() : b.texture;
      if (std::find(own.begin(), own.end(), t) == own.end()) own.push_back(t);
    }
    shared += guests > 0 ? 1 : 0;
    EXPECT_EQ(renderer.texturesDrawn(), own.size()) << s.name << ": " << guests << " shared";
  }
  // Every game's moment shows the play flow's back button.
  EXPECT_GE(shared, 5u);
}

TEST_P(DrawShortcuts, AnAtlasFilledPictureByPictureAheadLooksAsOnePutTogetherAtItsFirstDraw) {
  // The title's pictures, each made ready as it arrives (the page's start), but for the
  // button's first picture, which the screen itself loads: its place is filled at its draw.
  // The first frame then looks as it does drawn at once.
  const auto [w, h] = GetParam();
  Target target(w, h);
  ASSERT_TRUE(target.complete());
  bench::show(HelloWorld::createScene());
  const Drawn whole = draw(renderer, target, w, h, Shortcuts::kAll);
  renderer.shutdown();
  bench::setUpEngine(1, w, h, true);
  ASSERT_TRUE(renderer.init());
  TextureCache& cache = SceneManager::instance().textureCache();
  // Made ready out of sight: what the screen shows stays as it was.
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::vector<uint8_t> before = target.read();
  // Each drawn once out of sight as it is made ready, but for the last.
  const char* pictures[] = {"main/title.png", "main/main.png", "main/game.png", "main/start_2.png"};
  for (const char* path : pictures)
    renderer.prepare(*cache.addImage(path), path != pictures[std::size(pictures) - 1]);
  int differ = 0, worst = 0;
  const std::string seen = compare(target.read(), before, differ, worst);
  EXPECT_EQ(differ, 0) << "on the screen while made ready: " << seen;
  Texture* atlas = cache.find("main/title.png")->atlas();
  ASSERT_NE(atlas, nullptr);
  const uint32_t copy = atlas->gpuHandle;
  EXPECT_NE(copy, 0u);
  bench::show(HelloWorld::createScene());
  ASSERT_EQ(cache.find("main/start_1.png")->atlas(), atlas);
  EXPECT_FALSE(atlas->slotFilled(cache.find("main/start_1.png")->atlasSlot()));
  const Drawn ahead = draw(renderer, target, w, h, Shortcuts::kAll);
  // The same copy, not one put together again for the picture loaded after it was made.
  EXPECT_EQ(atlas->gpuHandle, copy);
  const std::string how = compare(ahead.pixels, whole.pixels, differ, worst);
  EXPECT_EQ(differ, 0) << how;
  EXPECT_EQ(ahead.quads, whole.quads);
}

INSTANTIATE_TEST_SUITE_P(Screens, DrawShortcuts,
                         testing::Values(std::make_pair(540, 960), std::make_pair(1080, 1920)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& p) {
                           return std::to_string(p.param.first) + "x" +
                                  std::to_string(p.param.second);
                         });

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  SDL_GLContext context = nullptr;
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    gWindow =
        SDL_CreateWindow("draw shortcuts", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (gWindow) context = SDL_GL_CreateContext(gWindow);
    if (!context && gWindow) {
      SDL_DestroyWindow(gWindow);
      gWindow = nullptr;
    }
  }
  const int status = RUN_ALL_TESTS();
  // The context and the driver are left to the process's end: Mesa's memory stays reachable
  // for the leak check.
  return status;
}
