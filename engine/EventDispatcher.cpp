/*
 * Delivers touches and key releases to registered listeners in a set order. A touch's beginning is
 * offered down a freshly sorted list, and each listener that accepts it is recorded as a claim;
 * moves and the end then go by the claims alone, with no new sorting. Callbacks may add or remove
 * listeners, so removal during a dispatch only marks an entry, and compact erases marked entries
 * once dispatching_ is back at zero. Every dispatch must therefore pair its increment with a
 * decrement before it calls compact.
 */
#include "engine/EventDispatcher.h"

#include <algorithm>

#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace engine {
namespace {

// The counter is passed by reference so that numbers run on from one subtree to the next: a later
// sibling's whole subtree gets higher numbers than an earlier one's.
void numberInDrawOrder(Node* n, uint32_t& counter) {
  n->drawOrderIndex = counter++;
  for (const auto& c : n->children()) numberInDrawOrder(c.get(), counter);
}

// Numbers the running scene's nodes in drawing order, so that node listeners sort topmost
// first.
void numberRunningScene() {
  if (Scene* s = SceneManager::instance().runningScene()) {
    uint32_t counter = 1;
    numberInDrawOrder(s, counter);
  }
}

}  // namespace

EventDispatcher::EventDispatcher() = default;
EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::add(Ref<TouchListener> touch, Ref<KeyListener> key, Node* node,
                          int priority) {
  Entry e;
  e.touch = std::move(touch);
  e.key = std::move(key);
  e.node = node;
  e.priority = priority;
  e.order = nextOrder_++;
  entries_.push_back(std::move(e));
}

void EventDispatcher::addTouchListener(const Ref<TouchListener>& l, int fixedPriority) {
  if (l) add(l, nullptr, nullptr, fixedPriority);
}

void EventDispatcher::addTouchListener(const Ref<TouchListener>& l, Node* node) {
  if (l && node) add(l, nullptr, node, 0);
}

void EventDispatcher::addKeyListener(const Ref<KeyListener>& l, Node* node) {
  if (l && node) add(nullptr, l, node, 0);
}

void EventDispatcher::compact() {
  // Running dispatches hold indexes into entries_, and erasing would shift them. The count, unlike
  // a flag, also covers a dispatch started from within a callback.
  if (dispatching_ > 0) return;
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.removed; }),
      entries_.end());
  // A claim goes with its listener's last live entry, so a removed listener hears no more of a
  // touch it had claimed.
  claims_.erase(std::remove_if(claims_.begin(), claims_.end(),
                               [this](const Claim& c) { return !isLive(c.listener.get()); }),
                claims_.end());
}

void EventDispatcher::removeListener(const RefCounted* listener) {
  // The loop runs to the end because one listener may be registered several times, and each entry
  // must go.
  for (auto& e : entries_) {
    if (e.touch.get() == listener || e.key.get() == listener) e.removed = true;
  }
  compact();
}

void EventDispatcher::removeAllListeners() {
  for (auto& e : entries_) e.removed = true;
  compact();
}

void EventDispatcher::removeListenersFor(const Node* node) {
  bool any = false;
  for (auto& e : entries_) {
    if (e.node == node && !e.removed) {
      e.removed = true;
      // The node is going away: never call into it again, even from a running dispatch.
      e.node = nullptr;
      any = true;
    }
  }
  if (any) compact();
}

bool EventDispatcher::isLive(const RefCounted* l) const {
  for (const auto& e : entries_) {
    if (!e.removed && (e.touch.get() == l || e.key.get() == l)) return true;
  }
  return false;
}

bool EventDispatcher::hasListener(const RefCounted* listener) const {
  return listener && isLive(listener);
}

size_t EventDispatcher::listenerCount() const {
  size_t n = 0;
  for (const auto& e : entries_) n += e.removed ? 0 : 1;
  return n;
}

void EventDispatcher::collectTouchOrder() {
  numberRunningScene();
  order_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.removed || !e.touch) continue;
    if (e.node && !e.node->isRunning()) continue;
    order_.push_back(i);
  }
  // Fixed priorities below 0, then nodes topmost first, then fixed priorities above 0.
  auto band = [this](size_t i) {
    const Entry& e = entries_[i];
    // A fixed priority of exactly 0 falls in the last band. With priorities -5 and 2 and nodes
    // numbered 3 and 9, the order is -5, node 9, node 3, 2.
    return e.node ? 1 : (e.priority < 0 ? 0 : 2);
  };
  std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
    const Entry& ea = entries_[a];
    const Entry& eb = entries_[b];
    int ba = band(a), bb = band(b);
    if (ba != bb) return ba < bb;
    if (ba == 1) {
      if (ea.node->drawOrderIndex != eb.node->drawOrderIndex)
        return ea.node->drawOrderIndex > eb.node->drawOrderIndex;
      // On one node the listener added last hears first; equal fixed priorities go the other way,
      // oldest first.
      return ea.order > eb.order;
    }
    if (ea.priority != eb.priority) return ea.priority < eb.priority;
    return ea.order < eb.order;
  });
}

void EventDispatcher::touchBegan(int id, Vec2 location) {
  // A touch that begins while input is disabled gets no claim, so its later moves and end reach
  // nobody even if input is enabled meanwhile.
  if (!enabled_) return;
  collectTouchOrder();
  Touch touch(id, location);
  Event event;
  ++dispatching_;
  const std::vector<size_t> order = order_;  // a callback may dispatch nothing, but may add
  for (size_t idx : order) {
    // A callback earlier in this loop may have removed the entry. Listeners added by callbacks go
    // to the end of entries_, leaving these indexes valid, and do not hear this touch's beginning.
    if (entries_[idx].removed) continue;
    // This reference keeps the listener, and the function being run, alive if the callback removes
    // it.
    Ref<TouchListener> l = entries_[idx].touch;
    bool claimed = l->onTouchBegan ? l->onTouchBegan(&touch, &event) : false;
    if (!claimed) continue;
    claims_.push_back({l, id});
    // Swallowing counts only for a claimed touch; a listener that declined has already been passed
    // over.
    if (l->swallowTouches) break;
  }
  --dispatching_;
  compact();
}

void EventDispatcher::touchMoved(int id, Vec2 location) {
  if (!enabled_) return;
  Touch touch(id, location);
  Event event;
  ++dispatching_;
  // Going by index with the size read each time stays valid if a callback makes claims_ grow,
  // where an iterator might not.
  for (size_t i = 0; i < claims_.size(); ++i) {
    if (claims_[i].touchId != id) continue;
    Ref<TouchListener> l = claims_[i].listener;
    if (isLive(l.get()) && l->onTouchMoved) l->onTouchMoved(&touch, &event);
  }
  --dispatching_;
  compact();
}

void EventDispatcher::finishTouch(int id, Vec2 location, bool cancelled) {
  Touch touch(id, location);
  Event event;
  // Claims are taken out before the enabled check and before any callback. A touch that ends while
  // input is disabled is thus still forgotten, and a later touch with the same id cannot reach its
  // old claimants.
  std::vector<Ref<TouchListener>> targets;
  for (auto it = claims_.begin(); it != claims_.end();) {
    if (it->touchId == id) {
      targets.push_back(std::move(it->listener));
      it = claims_.erase(it);
    } else {
      ++it;
    }
  }
  if (!enabled_) return;
  ++dispatching_;
  for (auto& l : targets) {
    // An earlier target's callback may have removed this listener, which then hears nothing.
    if (!isLive(l.get())) continue;
    auto& fn = cancelled ? l->onTouchCancelled : l->onTouchEnded;
    if (fn) fn(&touch, &event);
  }
  --dispatching_;
  compact();
}

void EventDispatcher::touchEnded(int id, Vec2 location) {
  finishTouch(id, location, false);
}
void EventDispatcher::touchCancelled(int id, Vec2 location) {
  finishTouch(id, location, true);
}

void EventDispatcher::collectKeyOrder() {
  numberRunningScene();
  order_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (!e.removed && e.key && e.node && e.node->isRunning()) order_.push_back(i);
  }
  std::stable_sort(order_.begin(), order_.end(), [this](size_t a, size_t b) {
    // Listeners on the same node keep their registration order here, unlike touch listeners.
    return entries_[a].node->drawOrderIndex > entries_[b].node->drawOrderIndex;
  });
}

void EventDispatcher::keyReleased(KeyCode key) {
  if (!enabled_) return;
  collectKeyOrder();
  Event event;
  ++dispatching_;
  const std::vector<size_t> order = order_;
  // Nothing stops a key on its way: every collected listener hears it unless removed before its
  // turn.
  for (size_t idx : order) {
    if (entries_[idx].removed) continue;
    Ref<KeyListener> l = entries_[idx].key;
    if (l->onKeyReleased) l->onKeyReleased(key, &event);
  }
  --dispatching_;
  compact();
}

}  // namespace engine
