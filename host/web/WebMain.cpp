// The page's entry: the options come from the page's address (boot.js turns them into the
// arguments below), the engine's runner is set up and launched, and the browser calls back
// once a frame. With a script the frames are fixed steps of 1/60 s, exactly as headless.
//
//   --seed N   --screen WxH   --script FILE   --log
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Runner.h"
#include "engine/Texture.h"
#include "engine/View.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/render/Letterbox.h"
#include "host/JsonObserver.h"
#include "host/JsonWriter.h"
#include "host/SceneDump.h"
#include "host/Script.h"
#include "host/ScriptPlayer.h"

extern "C" {
void web_app_ended();
void web_script_done(int ended);
}

namespace engine {
namespace {

constexpr const char* kTag = "web";

struct WebOptions {
  uint64_t seed = 0;
  bool seeded = false;
  int screenWidth = 0, screenHeight = 0;  // 0: the canvas's pixels
  std::string scriptFile;
  bool log = false;
};

bool parseUnsigned(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A bad value is said once and left out: a page has no command line to send back to.
WebOptions parseOptions(int argc, char** argv) {
  WebOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--log") {
      o.log = true;
    } else if (a == "--seed") {
      ++i;
      o.seeded = parseUnsigned(value, o.seed);
      if (!o.seeded) logWrite(kLogError, kTag, "seed '%s' is not a number: left out", value);
    } else if (a == "--screen") {
      ++i;
      const std::string_view v = value;
      const size_t x = v.find('x');
      uint64_t w = 0, h = 0;
      if (x != std::string_view::npos && parseUnsigned(v.substr(0, x), w) &&
          parseUnsigned(v.substr(x + 1), h) && w >= 1 && h >= 1 && w <= 8192 && h <= 8192) {
        o.screenWidth = int(w);
        o.screenHeight = int(h);
      } else {
        logWrite(kLogError, kTag, "screen '%s' is not WxH (1..8192 each): left out", value);
      }
    } else if (a == "--script") {
      ++i;
      o.scriptFile = value;
    }
  }
  return o;
}

struct WebApp {
  std::string dumpLine;
  WebOptions options;
  JsonObserver json{stdout};
  Script script;
  Runner runner;
  WebPlatform* platform = nullptr;
  std::unique_ptr<ScriptPlayer> player;
  bool finished = false;
};

WebApp* gApp = nullptr;

void finish() {
  WebApp& app = *gApp;
  if (app.finished) return;
  app.finished = true;
  emscripten_cancel_main_loop();
  const bool ended = app.runner.ended();
  if (app.player) web_script_done(ended ? 1 : 0);
  if (ended) web_app_ended();
}

// A script's frames are fixed steps, not the display's: as many run in one callback as fit
// in most of a display frame, and the last of them is drawn.
constexpr double kScriptBudgetMs = 12;

void frame() {
  WebApp& app = *gApp;
  if (app.finished) return;
  bool going = true;
  if (app.player) {
    const double start = emscripten_get_now();
    do {
      going = app.player->step();
    } while (going && emscripten_get_now() - start < kScriptBudgetMs);
  } else {
    going = app.runner.tick();
  }
  app.platform->flush();
  if (!going) finish();
}

// A hidden page gets no frames, so what it must hear (the background) is applied at once.
void wake() {
  if (!gApp || gApp->finished || gApp->player) return;
  if (!gApp->runner.pollInput()) finish();
}

uint64_t clockSeed() {
  return uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace
}  // namespace engine

// The browser's back button or gesture, from the page's history.
extern "C" EMSCRIPTEN_KEEPALIVE void web_back() {
  using namespace engine;
  if (!gApp || gApp->finished || gApp->player) return;
  gApp->platform->back();
  wake();
}

// The running scene as a "dump" line on the console, as a script's dump prints it: what a
// test of the page or a developer at its console looks at.
extern "C" EMSCRIPTEN_KEEPALIVE void web_dump() {
  using namespace engine;
  if (!gApp) return;
  JsonWriter w(gApp->dumpLine);
  gApp->json.openLine(w, "dump");
  SceneDump::writeFields(w);
  gApp->json.closeLine(w);
}

// The density of pictures the engine will want on a screen of this many pixels, among the
// densities the page can offer (bit d-1 for density d), asked before the game starts so that
// the page fetches only that density's pictures. The screen's design size is taken as the
// game's launch makes it (540 wide, the fixed-width rule), which the desktop window assumes
// too; the engine then chooses among the densities present, which are the ones fetched, so a
// guess that differs costs sharpness, never a picture. The design is the stage's: a
// landscape canvas shows the game on its portrait stage.
extern "C" EMSCRIPTEN_KEEPALIVE int web_density_for(int width, int height, unsigned offered) {
  using namespace engine;
  const Stage stage = Stage::of(width, height);
  const Size screen(float(stage.width), float(stage.height));
  const Size design = fixedWidthDesignSize(screen, 540);
  const float scale = std::min(screen.width / design.width, screen.height / design.height);
  return densityForScale(scale, offered);
}

// The top of the heap that malloc has taken from the module's memory so far: how much of the
// memory the game uses, for the page's figures.
extern "C" EMSCRIPTEN_KEEPALIVE size_t web_heap_top() {
  return reinterpret_cast<size_t>(sbrk(0));
}

int main(int argc, char** argv) {
  using namespace engine;
  static WebApp app;
  gApp = &app;
  app.options = parseOptions(argc, argv);

  if (!app.options.scriptFile.empty()) {
    std::ifstream in(app.options.scriptFile);
    std::string message;
    if (!in) {
      logWrite(kLogError, kTag, "script '%s' cannot be read", app.options.scriptFile.c_str());
      web_script_done(0);
      return 2;
    }
    if (!app.script.parse(in, message)) {
      logWrite(kLogError, kTag, "%s", message.c_str());
      web_script_done(0);
      return 2;
    }
  }

  std::unique_ptr<WebPlatform> platform = createWebPlatform();
  app.platform = platform.get();
  int w = app.options.screenWidth, h = app.options.screenHeight;
  if (w <= 0 || h <= 0) platform->canvasPixels(w, h);
  platform->setWake(&wake);
  const Stage stage = Stage::of(w, h);

  Runner::Setup setup;
  setup.screenWidth = stage.width;
  setup.screenHeight = stage.height;
  setup.resourceRoot = "/res";
  setup.seed = app.options.seeded ? app.options.seed : clockSeed();
  setup.keepPixels = true;
  setup.draws = true;
  // The JSON lines go to the console only when asked for; otherwise no observer listens.
  setup.observer = app.options.log ? &app.json : nullptr;
  app.runner.setPlatform(std::move(platform));
  app.runner.setUp(setup);
  app.runner.setTimeListener([](double t) { gApp->json.setTime(t); });

  if (app.runner.launch(&engineAppMain, nullptr) != Runner::Launch::Started) {
    logWrite(kLogError, kTag, "the game could not be started");
    return 1;
  }
  if (!app.options.scriptFile.empty())
    app.player = std::make_unique<ScriptPlayer>(app.runner, app.json, app.script);
  // Called back at the display's rate; the runner paces the game by the time that passed.
  emscripten_set_main_loop(&frame, 0, 1);
  return 0;
}
