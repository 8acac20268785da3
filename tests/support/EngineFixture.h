#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Observer.h"
#include "engine/Ref.h"
#include "engine/Runner.h"
#include "engine/Scene.h"

namespace testing_support {

// One thing the engine told the observer.
struct Event {
  std::string type;   // log, music, music-stop, sound, vibrate, java, scene, end
  std::string a;      // log text / path / screen / class
  std::string b;      // log tag / java method / transition
  double number = 0;  // vibrate seconds / scene duration
  bool flag = false;  // loop / java ok
  int frame = 0;      // frames run when it happened
};

class RecordingObserver : public engine::Observer {
 public:
  void onLog(int, const char* tag, const char* text) override;
  void onMusic(const char* path, bool loop) override;
  void onMusicStop() override;
  void onSound(const char* path, bool loop, float, float, float) override;
  void onVibrate(float seconds) override;
  void onJava(const char* cls, const char* method, const char*, bool ok) override;
  void onScene(const char* screen, const char* transition, float duration) override;
  void onEnd() override;

  std::vector<Event> events;
  int frame = 0;
  // Events of one type, in order.
  std::vector<Event> ofType(const std::string& type) const;
  size_t count(const std::string& type, const std::string& a = "") const;
  void clear() { events.clear(); }
};

// Sets the engine up through the runner as a device of the given screen would (fixed-width
// 540 design), with the build's pictures and sounds, a recording observer and a seeded random
// source; lets go of everything afterwards. Frames and input go through the same runner.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override { setUpEngine(1080, 1920); }
  void TearDown() override;
  void setUpEngine(int screenWidth, int screenHeight, uint64_t seed = 1);

  // Runs frames of 1/60 s.
  void step(int frames = 1);
  void wait(double seconds);
  void tap(float x, float y);
  void down(float x, float y);
  void up(float x, float y);
  void keyBack();
  void input(engine::InputEvent::Type type, float x = 0, float y = 0);
  void run(const engine::Ref<engine::Scene>& scene);

  engine::Scene* scene() const;
  engine::Size win() const;

  RecordingObserver events;
  engine::Runner runner;
  int frames = 0;
};

}  // namespace testing_support
