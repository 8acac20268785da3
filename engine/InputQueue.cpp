#include "engine/InputQueue.h"

#include <algorithm>

namespace engine {
namespace {

template <size_t N>
bool holds(const std::array<int, N>& ids, size_t count, int id) {
  return std::find(ids.begin(), ids.begin() + long(count), id) != ids.begin() + long(count);
}

template <size_t N>
void put(std::array<int, N>& ids, size_t& count, int id, bool in) {
  auto end = ids.begin() + long(count);
  auto it = std::find(ids.begin(), end, id);
  if (in && it == end && count < N) ids[count++] = id;
  if (!in && it != end) {
    *it = ids[count - 1];
    --count;
  }
}

}  // namespace

bool InputQueue::isTouch(InputEvent::Type t) {
  using Type = InputEvent::Type;
  return t == Type::TouchDown || t == Type::TouchMove || t == Type::TouchUp ||
         t == Type::TouchCancel;
}

bool InputQueue::delivered(int id) const {
  return holds(open_, openCount_, id);
}

void InputQueue::setDelivered(int id, bool open) {
  put(open_, openCount_, id, open);
}

void InputQueue::append(const InputEvent& e) {
  at(count_) = e;
  ++count_;
}

bool InputQueue::forgotten(const InputEvent& e) {
  using Type = InputEvent::Type;
  if (!isTouch(e.type) || !holds(dropped_, droppedCount_, e.touchId)) return false;
  // The game has had this touch's cancel; its lift ends the forgetting.
  if (e.type != Type::TouchMove) put(dropped_, droppedCount_, e.touchId, false);
  return e.type != Type::TouchDown;
}

void InputQueue::push(const InputEvent& e) {
  using Type = InputEvent::Type;
  if (forgotten(e)) return;
  if (e.type == Type::TouchMove) {
    for (size_t i = count_; i-- > 0;) {
      InputEvent& waiting = at(i);
      // Not past a lifecycle event: the move stays on its side of it.
      if (!isTouch(waiting.type)) break;
      if (waiting.touchId != e.touchId) continue;
      if (waiting.type == Type::TouchMove) {
        waiting.location = e.location;
        return;
      }
      break;
    }
  }
  if (count_ == kCapacity) {
    giveUpTouches();
    // The touch this event belongs to may be one just given up.
    if (forgotten(e)) return;
  }
  if (count_ == kCapacity) return;  // only lifecycle events waiting: the oldest stay
  append(e);
}

void InputQueue::giveUpTouches() {
  // Every finger's waiting event goes; the lifecycle events stay in their order.
  size_t kept = 0;
  for (size_t i = 0; i < count_; ++i) {
    const InputEvent e = at(i);
    if (isTouch(e.type)) {
      // A touch that began in the ring and had not ended there is forgotten whole, its
      // later events too.
      using Type = InputEvent::Type;
      if (e.type == Type::TouchDown) put(dropped_, droppedCount_, e.touchId, true);
      if (e.type == Type::TouchUp || e.type == Type::TouchCancel)
        put(dropped_, droppedCount_, e.touchId, false);
      continue;
    }
    at(kept++) = e;
  }
  count_ = kept;
  for (size_t i = 0; i < openCount_ && count_ < kCapacity; ++i) {
    InputEvent cancel;
    cancel.type = InputEvent::Type::TouchCancel;
    cancel.touchId = open_[i];
    append(cancel);
    put(dropped_, droppedCount_, open_[i], true);
  }
}

bool InputQueue::pop(InputEvent& e) {
  if (!count_) return false;
  e = at(0);
  first_ = (first_ + 1) % kCapacity;
  --count_;
  using Type = InputEvent::Type;
  if (e.type == Type::TouchDown) setDelivered(e.touchId, true);
  if (e.type == Type::TouchUp || e.type == Type::TouchCancel) setDelivered(e.touchId, false);
  return true;
}

bool InputQueue::popLifecycle(InputEvent& e) {
  using Type = InputEvent::Type;
  for (size_t i = 0; i < count_; ++i) {
    const Type t = at(i).type;
    if (t != Type::Background && t != Type::Foreground) continue;
    e = at(i);
    for (size_t j = i + 1; j < count_; ++j) at(j - 1) = at(j);
    --count_;
    return true;
  }
  return false;
}

}  // namespace engine
