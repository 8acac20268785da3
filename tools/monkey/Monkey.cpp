#include "tools/monkey/Monkey.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/DrawList.h"
#include "engine/ImageButton.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Observer.h"
#include "engine/Runner.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "host/Host.h"
#include "host/JsonWriter.h"
#include "host/Options.h"
#include "host/SceneDump.h"
#include "tools/monkey/GameRules.h"
#include "tools/monkey/Invariants.h"
#include "tools/monkey/Reach.h"

namespace monkey {
namespace {

using engine::SceneManager;

// The nearest enclosing screen layer's class name ("" when there is none).
const char* ownerClass(const engine::Node& node) {
  for (const engine::Node* n = &node; n; n = n->parent())
    if (n->kind() == engine::NodeKind::Layer)
      if (const char* c = static_cast<const engine::Layer*>(n)->className(); *c) return c;
  return "";
}

engine::Vec2 center(const engine::Rect& r) {
  return {r.minX() + r.size.width / 2, r.minY() + r.size.height / 2};
}

// Keeps the last engine events (sounds, scene changes, log lines...) for the report, and
// passes warnings and errors on as JSON lines: a bad picture or sound is worth seeing, and
// the engine says so only once per file.
class MonkeyObserver : public engine::Observer {
 public:
  static constexpr size_t kKept = 24;
  static constexpr uint64_t kMaxPrintedLogs = 1000;

  void onLog(int priority, const char* tag, const char* text) override {
    keep("log %s: %s", tag, text);
    // Each distinct warning once: a failing Java call repeats on every game, a bad file
    // is reported once per launch.
    if (priority < engine::kLogWarn || printedLogs_ >= kMaxPrintedLogs) return;
    key_.assign(tag).append(": ").append(text);
    if (printed_.count(key_)) return;
    printed_.insert(key_);
    ++printedLogs_;
    engine::JsonWriter w(line_);
    line_.clear();
    w.beginObject();
    w.field("type", "log");
    w.field("priority", priority);
    w.field("tag", tag);
    w.field("text", text);
    w.endObject();
    std::fprintf(stdout, "%s\n", line_.c_str());
  }
  void onMusic(const char* path, bool loop) override {
    keep("music %s%s", path, loop ? " loop" : "");
  }
  void onMusicStop() override { keep("music stop"); }
  void onSound(const char* path, bool, float, float, float) override { keep("sound %s", path); }
  void onVibrate(float seconds) override { keep("vibrate %g", double(seconds)); }
  void onJava(const char* cls, const char* method, const char*, bool ok) override {
    keep("java %s.%s %s", cls, method, ok ? "ok" : "failed");
  }
  void onScene(const char* screen, const char* transition, float duration) override {
    keep("scene %s %s %g", screen, transition, double(duration));
    if (invariants) invariants->screenChanged();
  }
  void onEnd() override { keep("end"); }

  Invariants* invariants = nullptr;

  // The kept events, oldest first.
  template <class F>
  void forEachKept(F&& f) const {
    const size_t n = std::min<uint64_t>(count_, kKept);
    for (size_t i = 0; i < n; ++i) f(kept_[(count_ - n + i) % kKept]);
  }

 private:
  [[gnu::format(printf, 2, 3)]] void keep(const char* fmt, ...) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    kept_[count_ % kKept].assign(buf);
    ++count_;
  }
  std::array<std::string, kKept> kept_;
  uint64_t count_ = 0;
  uint64_t printedLogs_ = 0;
  std::set<std::string> printed_;
  std::string key_;
  std::string line_;
};

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The slowest frames of a run, slowest first: what the summary reports of the frames' cost,
// since a soak on a shared machine cannot judge a frame by its time. Fixed storage, as the
// frames it watches allocate nothing.
class SlowestFrames {
 public:
  struct Frame {
    double wallMs = -1;
    double cpuMs = 0;
    uint64_t event = 0;             // the event during which it ran (0: the launch)
    uint64_t frame = 0;             // its number in the run, from 1
    std::array<char, 32> screen{};  // the running screen's class name, cut to fit
  };

  void note(const FrameCost& cost, uint64_t event, uint64_t frame) {
    if (cost.wallMs <= frames_.back().wallMs) return;
    auto at = std::find_if(frames_.begin(), frames_.end(),
                           [&](const Frame& f) { return cost.wallMs > f.wallMs; });
    std::move_backward(at, frames_.end() - 1, frames_.end());
    *at = Frame{cost.wallMs, cost.cpuMs, event, frame, {}};
    const engine::Scene* scene = engine::SceneManager::instance().runningScene();
    const engine::Layer* layer = scene ? scene->screenLayer() : nullptr;
    if (layer) std::snprintf(at->screen.data(), at->screen.size(), "%s", layer->className());
  }
  template <class F>
  void forEach(F&& f) const {
    for (const Frame& frame : frames_)
      if (frame.wallMs >= 0) f(frame);
  }

 private:
  std::array<Frame, 5> frames_;
};

// The quads of the last frame the runner presented, as the monkey sees them, to check that a
// frame the runner left out as still would have drawn the same: every quad with any part in
// the window, by its picture's name and density and its four corners. Written without the
// engine's comparison (engine/ShownFrame.h), so that it checks it rather than repeats it.
class StillCheck {
 public:
  // After each present(): false, with the reason, when a skipped frame differs.
  bool check(const engine::Runner& runner, std::string& why) {
    collect(runner.drawList(), now_);
    if (!runner.lastFrameSkipped()) {
      shown_.swap(now_);
      return true;
    }
    if (now_.size() != shown_.size()) {
      why = "a frame left out as still has " + std::to_string(now_.size()) +
            " quads in the window, the last one shown " + std::to_string(shown_.size());
      return false;
    }
    for (size_t i = 0; i < now_.size(); ++i) {
      if (now_[i].picture != shown_[i].picture ||
          std::memcmp(now_[i].corners, shown_[i].corners, sizeof now_[i].corners) != 0) {
        why = "a frame left out as still differs from the last one shown at quad " +
              std::to_string(i) + " (" + now_[i].picture + ", shown: " + shown_[i].picture + ")";
        return false;
      }
    }
    return true;
  }

 private:
  struct Quad {
    std::string picture;
    engine::DrawVertex corners[4];
  };
  static void collect(const engine::DrawList& list, std::vector<Quad>& out) {
    out.clear();
    const engine::Size win = SceneManager::instance().winSize();
    for (const engine::DrawBatch& b : list.batches()) {
      for (uint32_t q = b.firstQuad; q < b.firstQuad + b.quadCount; ++q) {
        const engine::DrawVertex* v = &list.vertices()[size_t(q) * 4];
        const engine::Rect r = engine::quadBounds(v);
        if (r.maxX() <= 0 || r.maxY() <= 0 || r.minX() >= win.width || r.minY() >= win.height)
          continue;
        Quad quad;
        quad.picture = b.texture ? b.texture->name() + "@" + std::to_string(b.texture->density())
                                 : std::string("colour");
        std::copy(v, v + 4, quad.corners);
        out.push_back(std::move(quad));
      }
    }
  }
  std::vector<Quad> shown_, now_;
};

class Driver {
 public:
  Driver(engine::Runner& runner, const engine::Options& options)
      : runner_(runner),
        options_(options),
        source_(options.seed.value_or(0)),
        invariants_(Limits{}) {}

  int run();

 private:
  void apply(const MonkeyEvent& e);
  // One input event at a point, then the relaunch if it ended the app.
  void input(engine::InputEvent::Type type, engine::Vec2 at = {});
  void frames(int count);
  void relaunchIfEnded();
  void report(uint64_t eventNumber, const std::string& why);
  void summary(uint64_t events, uint64_t violations);

  engine::Runner& runner_;
  const engine::Options& options_;
  EventSource source_;
  Invariants invariants_;
  MonkeyObserver observer_;
  FrameCost worst_;  // since the last check
  StillCheck still_;
  std::string stillWhy_;  // the first frame left out wrongly, if any
  SlowestFrames slowest_;
  uint64_t event_ = 0;  // the event being applied, from 1
  uint64_t launches_ = 1;
  uint64_t framesRun_ = 0;
  // The last events, for the report.
  static constexpr size_t kHistory = 20;
  std::array<MonkeyEvent, kHistory> history_;
};

void Driver::frames(int count) {
  for (int i = 0; i < count; ++i) {
    const double cpu0 = threadCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    runner_.stepFixed();
    const auto t1 = std::chrono::steady_clock::now();
    const double cpu = threadCpuMs() - cpu0;
    const double wall = std::chrono::duration<double, std::milli>(t1 - t0).count();
    worst_.wallMs = std::max(worst_.wallMs, wall);
    worst_.cpuMs = std::max(worst_.cpuMs, cpu);
    ++framesRun_;
    slowest_.note({wall, cpu}, event_, framesRun_);
    // Built as a window would show it, after the timing: the frame's cost stays the engine's.
    runner_.present();
    if (stillWhy_.empty()) still_.check(runner_, stillWhy_);
    relaunchIfEnded();
  }
}

// The back key on the title or the game choice screen ends the app. A player then starts
// it again: the monkey lets go of every scene and launches anew in the same process (the
// shared record and the start-up entry's application object stay, as they would in a
// process that Android keeps).
void Driver::relaunchIfEnded() {
  if (!runner_.ended()) return;
  invariants_.screenChanged();
  ++launches_;
  runner_.relaunch();
}

void Driver::input(engine::InputEvent::Type type, engine::Vec2 at) {
  engine::InputEvent e;
  e.type = type;
  e.location = at;
  runner_.apply(e);
}

void Driver::apply(const MonkeyEvent& e) {
  using Kind = MonkeyEvent::Kind;
  using Type = engine::InputEvent::Type;
  switch (e.kind) {
    case Kind::Tap:
      invariants_.beforeTap(e.at);
      input(Type::TouchDown, e.at);
      relaunchIfEnded();
      input(Type::TouchUp, e.at);
      relaunchIfEnded();
      break;
    case Kind::Hold:
      input(Type::TouchDown, e.at);
      relaunchIfEnded();
      frames(e.frames);
      input(Type::TouchMove, e.releaseAt);
      input(Type::TouchUp, e.releaseAt);
      relaunchIfEnded();
      break;
    case Kind::Back:
      input(Type::Back);
      relaunchIfEnded();
      break;
    case Kind::Pause:
      input(Type::Background);
      frames(e.frames);
      input(Type::Foreground);
      break;
    case Kind::Wait:
      frames(e.frames);
      break;
  }
}

void Driver::report(uint64_t eventNumber, const std::string& why) {
  const uint64_t seed = options_.seed.value_or(0);
  std::fprintf(stderr, "monkey: invariant broken after event %llu (seed %llu): %s\n",
               (unsigned long long)eventNumber, (unsigned long long)seed, why.c_str());
  std::string replay = "partygame-dev --headless --monkey " + std::to_string(eventNumber) +
                       " --seed " + std::to_string(seed) + " --screen " +
                       std::to_string(options_.screenWidth) + "x" +
                       std::to_string(options_.screenHeight);
  if (options_.noJava) replay += " --no-java";
  if (!options_.assetsDir.empty()) replay += " --assets " + options_.assetsDir;
  std::fprintf(stderr, "monkey: replay with: %s\n", replay.c_str());
  std::fprintf(stderr, "monkey: the last events, as script lines:\n");
  const uint64_t n = std::min<uint64_t>(eventNumber, kHistory);
  for (uint64_t i = eventNumber - n; i < eventNumber; ++i)
    std::fprintf(stderr, "  %8llu  %s\n", (unsigned long long)(i + 1),
                 describe(history_[i % kHistory]).c_str());
  std::fprintf(stderr, "monkey: what the engine did last:\n");
  observer_.forEachKept([](const std::string& s) { std::fprintf(stderr, "  %s\n", s.c_str()); });
  // The scene as it stands, in the command line's dump format.
  std::string line;
  engine::JsonWriter w(line);
  w.beginObject();
  w.field("type", "dump");
  engine::SceneDump::writeFields(w);
  w.endObject();
  std::fprintf(stdout, "%s\n", line.c_str());
}

void Driver::summary(uint64_t events, uint64_t violations) {
  std::string line;
  engine::JsonWriter w(line);
  w.beginObject();
  w.field("type", "monkey");
  w.key("events");
  w.integer(int64_t(events));
  w.key("screens");
  w.beginArray();
  for (const std::string& s : invariants_.screens()) w.string(s);
  w.endArray();
  w.key("gameOvers");
  w.beginObject();
  for (const auto& [cls, n] : invariants_.gameOvers()) {
    w.key(cls);
    w.integer(int64_t(n));
  }
  w.endObject();
  w.key("visits");
  w.beginObject();
  for (const auto& [cls, n] : invariants_.visits()) {
    w.key(cls);
    w.integer(int64_t(n));
  }
  w.endObject();
  w.key("checks");
  w.integer(int64_t(invariants_.checksPassed()));
  w.key("violations");
  w.integer(int64_t(violations));
  w.key("seed");
  w.integer(int64_t(options_.seed.value_or(0)));
  w.key("frames");
  w.integer(int64_t(framesRun_));
  w.key("launches");
  w.integer(int64_t(launches_));
  w.key("presented");
  w.integer(runner_.presentedFrames());
  w.key("skipped");
  w.integer(runner_.skippedFrames());
  const Limits& peaks = invariants_.peaks();
  w.key("peaks");
  w.beginObject();
  w.field("nodes", int(peaks.nodes));
  w.field("listeners", int(peaks.listeners));
  w.field("actions", int(peaks.actions));
  w.field("timers", int(peaks.timers));
  w.endObject();
  w.key("slowestFrames");
  w.beginArray();
  slowest_.forEach([&w](const SlowestFrames::Frame& f) {
    w.beginObject();
    w.field("ms", std::round(f.wallMs * 1000) / 1000);
    w.field("cpuMs", std::round(f.cpuMs * 1000) / 1000);
    w.key("event");
    w.integer(int64_t(f.event));
    w.key("frame");
    w.integer(int64_t(f.frame));
    w.field("screen", f.screen.data());
    w.endObject();
  });
  w.endArray();
  w.field("hangBoundMs", invariants_.limits().hangMs);
  w.endObject();
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

int Driver::run() {
  observer_.invariants = &invariants_;
  engine::setObserver(&observer_);
  runner_.setDraws(true);
  engine::setLogToStderr(false);
  const uint64_t total = *options_.monkeyEvents;
  std::string why;
  // The state right after the launch must hold too.
  if (!invariants_.check(worst_, why)) {
    report(0, why);
    summary(0, 1);
    return 1;
  }
  for (uint64_t i = 0; i < total; ++i) {
    MonkeyEvent& e = history_[i % kHistory];
    source_.next(e);
    worst_ = {};
    event_ = i + 1;
    apply(e);
    if (!stillWhy_.empty() || !invariants_.check(worst_, why)) {
      if (!stillWhy_.empty()) why = stillWhy_;
      report(i + 1, why);
      summary(i + 1, 1);
      return 1;
    }
  }
  summary(total, 0);
  return 0;
}

}  // namespace

int runOnHost(engine::Host& host, const engine::Options& options) {
  Driver driver(host.runner(), options);
  const int status = driver.run();
  engine::setObserver(nullptr);
  return status;
}

EventSource::EventSource(uint64_t seed)
    : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}

uint32_t EventSource::nextInt() {
  // splitmix64: tiny, and a different stream from the game's for the same seed.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return uint32_t((z ^ (z >> 31)) >> 32);
}

int EventSource::waitFrames() {
  const double r = unit();
  if (r < 0.70) return 1 + below(10);
  if (r < 0.90) return 10 + below(50);
  if (r < 0.98) return 60 + below(120);
  return 180 + below(240);
}

void EventSource::collectTargets() {
  targets_.clear();
  SceneManager& sm = SceneManager::instance();
  engine::Scene* scene = sm.runningScene();
  if (!scene) return;
  engine::Layer* screen = scene->screenLayer();
  const char* screenClass = screen ? screen->className() : "";

  // Enabled buttons of enabled menus that are on screen now, anywhere in the tree.
  forEachEnabledButton(*scene, [&](const engine::Menu& menu, const engine::ImageButton& button,
                                   engine::Rect box) {
    targets_.push_back({center(box), box, buttonWeight(screenClass, ownerClass(menu), button.tag()),
                        "button", button.tag()});
  });

  // The items: tagged sprites that are direct children of the screen layer.
  if (!screen) return;
  const engine::Transform toWorld = screen->nodeToWorldTransform();
  for (const auto& c : screen->children()) {
    if (c->kind() != engine::NodeKind::Sprite || c->tag() == engine::Node::kNoTag ||
        !c->isVisible())
      continue;
    targets_.push_back({toWorld.apply(c->position()), {}, 1.0, "item", c->tag()});
  }
}

void EventSource::next(MonkeyEvent& e) {
  e = MonkeyEvent();
  const engine::Size win = SceneManager::instance().winSize();
  // A finger lands on the screen, so every touch is inside the window (its border
  // included): what lies outside it cannot be pressed.
  auto onScreen = [&](engine::Vec2 p) -> engine::Vec2 {
    return {std::clamp(p.x, 0.0f, win.width), std::clamp(p.y, 0.0f, win.height)};
  };
  auto anywhere = [&]() -> engine::Vec2 {
    // A tenth of them on the border itself, where sloppy taps land.
    if (unit() < 0.1)
      return onScreen({float(unit() < 0.5 ? 0 : win.width), float(unit() * win.height)});
    return {float(unit() * win.width), float(unit() * win.height)};
  };
  auto aimed = [&](MonkeyEvent& ev) {
    collectTargets();
    double total = 0;
    for (const Target& t : targets_) total += t.weight;
    if (total <= 0) {
      ev.at = anywhere();
      ev.aim = "anywhere";
      return;
    }
    double pick = unit() * total;
    const Target* chosen = &targets_.back();
    for (const Target& t : targets_) {
      if (pick < t.weight) {
        chosen = &t;
        break;
      }
      pick -= t.weight;
    }
    // Somewhere on the target, not only its centre: items answer within 50 x 100 pixels of
    // their place; a button anywhere on its picture, so that the visible strip of a button
    // that another one mostly covers (as on a very short window) still gets pressed.
    if (chosen->aim[0] == 'i') {
      ev.at = {chosen->at.x + float((unit() * 2 - 1) * 45),
               chosen->at.y + float((unit() * 2 - 1) * 95)};
    } else {
      ev.at = {chosen->box.minX() + float(unit() * chosen->box.size.width),
               chosen->box.minY() + float(unit() * chosen->box.size.height)};
    }
    ev.at = onScreen(ev.at);
    ev.aim = chosen->aim;
    ev.tag = chosen->tag;
  };

  using Kind = MonkeyEvent::Kind;
  const double r = unit();
  if (r < 0.30) {
    e.kind = Kind::Wait;
    e.frames = waitFrames();
  } else if (r < 0.36) {
    e.kind = Kind::Tap;
    e.at = anywhere();
    e.aim = "anywhere";
  } else if (r < 0.40) {
    e.kind = Kind::Hold;
    if (unit() < 0.7) {
      aimed(e);
    } else {
      e.at = anywhere();
      e.aim = "anywhere";
    }
    e.frames = 1 + below(90);
    // Mostly released where it was pressed; sometimes dragged off.
    e.releaseAt = unit() < 0.7 ? e.at : anywhere();
  } else if (r < 0.41) {
    e.kind = Kind::Back;
  } else if (r < 0.415) {
    e.kind = Kind::Pause;
    e.frames = 1 + below(300);
  } else {
    e.kind = Kind::Tap;
    aimed(e);
  }
}

std::string describe(const MonkeyEvent& e) {
  char buf[160];
  using Kind = MonkeyEvent::Kind;
  switch (e.kind) {
    case Kind::Tap:
      std::snprintf(buf, sizeof buf, "tap %.1f %.1f   # %s %d", double(e.at.x), double(e.at.y),
                    e.aim, e.tag);
      break;
    case Kind::Hold:
      std::snprintf(buf, sizeof buf,
                    "down %.1f %.1f   # %s %d\n            wait %.4f\n            up %.1f %.1f",
                    double(e.at.x), double(e.at.y), e.aim, e.tag, e.frames / 60.0,
                    double(e.releaseAt.x), double(e.releaseAt.y));
      break;
    case Kind::Back:
      std::snprintf(buf, sizeof buf, "key back");
      break;
    case Kind::Pause:
      std::snprintf(buf, sizeof buf, "background\n            wait %.4f\n            foreground",
                    e.frames / 60.0);
      break;
    case Kind::Wait:
      std::snprintf(buf, sizeof buf, "wait %.4f", e.frames / 60.0);
      break;
  }
  return buf;
}

}  // namespace monkey
