/*
 * Turns the engine's observer callbacks into a flat list of events and drives the engine frame by
 * frame for tests. Setting up gives the runner the recorder's address, so callbacks append to the
 * list, stamped with the recorder's own frame number. The fixture copies its frame counter into
 * that number after a frame has run. Input goes straight to the runner and runs no frame itself,
 * so a test steps afterwards to see effects that need one.
 */
#include "tests/support/EngineFixture.h"

#include <cmath>

#include "engine/SceneManager.h"

namespace testing_support {

using namespace engine;

void RecordingObserver::onLog(int, const char* tag, const char* text) {
  events.push_back({"log", text, tag, 0, false, frame});
}
void RecordingObserver::onMusic(const char* path, bool loop) {
  events.push_back({"music", path, "", 0, loop, frame});
}
void RecordingObserver::onMusicStop() {
  events.push_back({"music-stop", "", "", 0, false, frame});
}
void RecordingObserver::onSound(const char* path, bool loop, float, float, float) {
  events.push_back({"sound", path, "", 0, loop, frame});
}
void RecordingObserver::onVibrate(float seconds) {
  events.push_back({"vibrate", "", "", seconds, false, frame});
}
void RecordingObserver::onJava(const char* cls, const char* method, const char*, bool ok) {
  events.push_back({"java", cls, method, 0, ok, frame});
}
void RecordingObserver::onScene(const char* screen, const char* transition, float duration) {
  events.push_back({"scene", screen, transition, duration, false, frame});
}
void RecordingObserver::onEnd() {
  events.push_back({"end", "", "", 0, false, frame});
}

std::vector<Event> RecordingObserver::ofType(const std::string& type) const {
  std::vector<Event> out;
  for (const auto& e : events)
    if (e.type == type) out.push_back(e);
  return out;
}

size_t RecordingObserver::count(const std::string& type, const std::string& a) const {
  // An empty a matches whatever the event holds there, so count("sound") covers every path.
  size_t n = 0;
  for (const auto& e : events)
    if (e.type == type && (a.empty() || e.a == a)) ++n;
  return n;
}

void EngineFixture::setUpEngine(int screenWidth, int screenHeight, uint64_t seed) {
  Runner::Setup s;
  s.screenWidth = screenWidth;
  s.screenHeight = screenHeight;
  s.resourceRoot = PARTYGAME_RES_DIR;
  s.seed = seed;
  s.design = {540, 960};
  s.observer = &events;
  s.logToStderr = false;
  runner.setUp(s);
  frames = 0;
  // The numbering restarts here, but events already recorded stay in the list until clear() is
  // called.
  events.frame = 0;
}

void EngineFixture::TearDown() {
  runner.shutdown();
}

void EngineFixture::step(int n) {
  for (int i = 0; i < n; ++i) {
    runner.stepFixed();
    // Set after the frame, so an event raised during the first frame is stamped 0, and a press
    // made after step(10) is stamped 10.
    events.frame = ++frames;
  }
}

void EngineFixture::wait(double seconds) {
  // Rounded, because a plain cast would lose a frame when the product falls just under a whole
  // number; wait(2.0) runs 120 frames.
  step(int(std::lround(seconds * 60)));
}

void EngineFixture::input(InputEvent::Type type, float x, float y) {
  InputEvent e;
  e.type = type;
  e.location = {x, y};
  runner.apply(e);
}

void EngineFixture::down(float x, float y) {
  input(InputEvent::Type::TouchDown, x, y);
}
void EngineFixture::up(float x, float y) {
  input(InputEvent::Type::TouchUp, x, y);
}
void EngineFixture::tap(float x, float y) {
  down(x, y);
  up(x, y);
}
void EngineFixture::keyBack() {
  input(InputEvent::Type::Back);
}

void EngineFixture::run(const Ref<Scene>& s) {
  SceneManager::instance().runWithScene(s);
}

Scene* EngineFixture::scene() const {
  return SceneManager::instance().runningScene();
}
Size EngineFixture::win() const {
  return SceneManager::instance().winSize();
}

}  // namespace testing_support
