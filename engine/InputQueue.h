#pragma once

#include <array>
#include <cstddef>

#include "engine/Platform.h"

namespace engine {

// Input held between frames, or for longer while the game cannot take it (the browser holds
// it while files the next screen needs are on their way), in a ring of fixed size so that
// nothing is allocated. However long it is held, every lift, cancel and lifecycle event is
// kept in order; a move replaces the same finger's move still waiting; and when the ring is
// full the fingers' events are given up for a cancel of each touch the game has seen begin,
// so no screen is left tracking a touch that never ends, and nothing more of a touch given up
// is passed on, not even the event that filled the ring.
class InputQueue {
 public:
  static constexpr size_t kCapacity = 256;

  void push(const InputEvent& e);
  bool pop(InputEvent& e);
  // The first background or foreground event waiting, taken out ahead of the touches held
  // before it: the game hears that the page went away or came back while its input waits.
  bool popLifecycle(InputEvent& e);
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

 private:
  InputEvent& at(size_t i) { return events_[(first_ + i) % kCapacity]; }
  static bool isTouch(InputEvent::Type t);
  void giveUpTouches();
  // An event of a touch given up on overflow, which is not passed on (a new touch of the
  // same id starts afresh).
  bool forgotten(const InputEvent& e);
  void append(const InputEvent& e);
  bool delivered(int id) const;
  void setDelivered(int id, bool open);

  std::array<InputEvent, kCapacity> events_{};
  size_t first_ = 0, count_ = 0;
  // Touches whose beginning the game has taken and whose end it has not.
  std::array<int, 16> open_{};
  size_t openCount_ = 0;
  // Touches given up on overflow: what the finger still does is not passed on.
  std::array<int, 16> dropped_{};
  size_t droppedCount_ = 0;
};

}  // namespace engine
