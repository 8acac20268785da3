#include "engine/ActionManager.h"

#include <algorithm>

namespace engine {

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

ActionManager::Element* ActionManager::find(const Node* target) {
  for (auto& e : elements_)
    if (e.target.get() == target) return &e;
  return nullptr;
}

const ActionManager::Element* ActionManager::find(const Node* target) const {
  for (const auto& e : elements_)
    if (e.target.get() == target) return &e;
  return nullptr;
}

void ActionManager::addAction(const Ref<Action>& action, Node* target, bool paused) {
  if (!action || !target) return;
  Element* e = find(target);
  if (!e) {
    std::vector<Ref<Action>> actions;
    if (!spare_.empty()) {
      actions = std::move(spare_.back());
      spare_.pop_back();
    }
    elements_.push_back({Ref<Node>(target), std::move(actions), paused});
    e = &elements_.back();
  }
  action->addedInPass = updating_ ? pass_ : 0;
  e->actions.push_back(action);
  action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  for (auto& e : elements_) {
    for (auto& slot : e.actions) {
      if (slot.get() != action) continue;
      Ref<Action> hold = std::move(slot);
      hold->stop();
      compact();
      return;
    }
  }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  Element* e = find(target);
  if (!e) return;
  // Stopping an action may run code that starts or stops others: empty the slots first.
  std::vector<Ref<Action>> stopping;
  for (auto& slot : e->actions)
    if (slot) stopping.push_back(std::move(slot));
  for (auto& a : stopping) a->stop();
  compact();
}

void ActionManager::removeAll() {
  std::vector<Element> all;
  all.swap(elements_);
  for (auto& e : all)
    for (auto& a : e.actions)
      if (a) a->stop();
}

void ActionManager::pauseTarget(Node* target) {
  if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  Element* e = find(target);
  if (!e) return;
  e->paused = false;
  // A node that enters during a pass starts there like an action run during it: it first
  // advances in the next pass, wherever its actions stand in the list.
  if (updating_)
    for (auto& a : e->actions)
      if (a) a->addedInPass = pass_;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
  const Element* e = find(target);
  if (!e) return 0;
  size_t n = 0;
  for (const auto& a : e->actions) n += a ? 1 : 0;
  return n;
}

size_t ActionManager::endingActionsInTarget(const Node* target) const {
  const Element* e = find(target);
  if (!e) return 0;
  size_t n = 0;
  for (const auto& a : e->actions) n += dynamic_cast<const FiniteTimeAction*>(a.get()) ? 1 : 0;
  return n;
}

size_t ActionManager::totalActions() const {
  size_t n = 0;
  for (const auto& e : elements_)
    for (const auto& a : e.actions) n += a ? 1 : 0;
  return n;
}

void ActionManager::compact() {
  if (updating_) return;
  size_t kept = 0;
  for (size_t i = 0; i < elements_.size(); ++i) {
    Element& e = elements_[i];
    e.actions.erase(std::remove(e.actions.begin(), e.actions.end(), nullptr), e.actions.end());
    if (e.actions.empty()) {
      // Keep the emptied list's storage for the next node that gets an action: a node whose
      // actions end and start again every cycle then costs no allocation.
      if (spare_.size() < kMaxSpareLists) spare_.push_back(std::move(e.actions));
      continue;
    }
    if (kept != i) elements_[kept] = std::move(e);
    ++kept;
  }
  elements_.resize(kept);
}

void ActionManager::update(float dt) {
  ++pass_;
  updating_ = true;
  // Indices, not iterators: an action's step may start or stop other actions.
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (elements_[i].paused) continue;
    for (size_t k = 0; k < elements_[i].actions.size(); ++k) {
      Action* a = elements_[i].actions[k].get();
      if (!a || a->addedInPass == pass_) continue;
      Ref<Action> hold(a);
      a->step(dt);
      if (elements_[i].actions.size() <= k || elements_[i].actions[k].get() != a) continue;
      if (a->isDone()) {
        elements_[i].actions[k].reset();
        a->stop();
      }
    }
  }
  updating_ = false;
  compact();
}

}  // namespace engine
