#pragma once

namespace engine {

// Everything the engine does that leaves the process (log lines, sounds, vibration, Java
// calls, scene changes, the end of the app) is also told to one observer. The command line
// turns these into its JSON event lines; tests use them to see what happened.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void onLog(int /*priority*/, const char* /*tag*/, const char* /*text*/) {}
  virtual void onMusic(const char* /*path*/, bool /*loop*/) {}
  virtual void onMusicStop() {}
  virtual void onSound(const char* /*path*/, bool /*loop*/, float /*pitch*/, float /*pan*/,
                       float /*gain*/) {}
  virtual void onVibrate(float /*seconds*/) {}
  virtual void onJava(const char* /*classPath*/, const char* /*method*/, const char* /*signature*/,
                      bool /*ok*/) {}
  virtual void onScene(const char* /*screen*/, const char* /*transition*/, float /*duration*/) {}
  virtual void onEnd() {}
};

// The observer in force; never null (a silent one by default).
Observer& observer();
// Installs an observer (nullptr restores the silent one). The caller keeps it alive.
void setObserver(Observer* o);

}  // namespace engine
