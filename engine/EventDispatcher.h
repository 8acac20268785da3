#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

class Node;

// A touch; its location is in window coordinates (design pixels, origin bottom-left).
class Touch {
 public:
  Touch(int id, Vec2 location) : id_(id), location_(location) {}
  int id() const { return id_; }
  Vec2 location() const { return location_; }
  Vec2 getLocation() const { return location_; }

 private:
  int id_;
  Vec2 location_;
};

// What an input callback receives beside the touch or key; nothing the game reads.
class Event {};

enum class KeyCode { Back, Other };

// A one-by-one touch listener: touch-began says whether it claims the touch; a claimed touch
// then sends its moves and its end to this listener. A listener that swallows stops the
// touch from reaching any listener after it.
class TouchListener : public RefCounted {
 public:
  static Ref<TouchListener> create() { return make<TouchListener>(); }
  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;
  bool swallowTouches = false;
};

class KeyListener : public RefCounted {
 public:
  static Ref<KeyListener> create() { return make<KeyListener>(); }
  std::function<void(KeyCode, Event*)> onKeyReleased;
};

// Routes touches and keys. Listeners tied to a node ("scene-graph priority") hear events
// only while their node runs, the topmost node first; listeners with a fixed priority come
// before them (priority below 0) or after them (above 0), lower numbers first.
class EventDispatcher {
 public:
  EventDispatcher();
  ~EventDispatcher();

  void addTouchListener(const Ref<TouchListener>& l, int fixedPriority);
  void addTouchListener(const Ref<TouchListener>& l, Node* node);
  void addKeyListener(const Ref<KeyListener>& l, Node* node);
  void removeListener(const RefCounted* listener);
  // Removes every registered listener, those of menus and screens included.
  void removeAllListeners();
  void removeListenersFor(const Node* node);
  bool hasListener(const RefCounted* listener) const;
  size_t listenerCount() const;

  void touchBegan(int id, Vec2 location);
  void touchMoved(int id, Vec2 location);
  void touchEnded(int id, Vec2 location);
  void touchCancelled(int id, Vec2 location);
  void keyReleased(KeyCode key);

  // While disabled (during a scene transition) input is dropped.
  void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }

 private:
  struct Entry {
    Ref<TouchListener> touch;
    Ref<KeyListener> key;
    Node* node = nullptr;  // tied to a node, or null for a fixed priority
    int priority = 0;
    uint64_t order = 0;  // registration order, for stable sorting
    bool removed = false;
  };
  struct Claim {
    Ref<TouchListener> listener;
    int touchId;
  };
  void add(Ref<TouchListener> touch, Ref<KeyListener> key, Node* node, int priority);
  void collectTouchOrder();
  void collectKeyOrder();
  void compact();
  bool isLive(const RefCounted* l) const;
  void finishTouch(int id, Vec2 location, bool cancelled);

  std::vector<Entry> entries_;
  std::vector<Claim> claims_;
  std::vector<size_t> order_;  // scratch: dispatch order of entries
  uint64_t nextOrder_ = 0;
  int dispatching_ = 0;
  bool enabled_ = true;
};

}  // namespace engine
