/*
 * Keeps the scene tree: ordered children, transforms, and the passage into and out of the running
 * scene. A parent owns its children through Ref, while parent_ is a plain pointer cleared on
 * detaching or when the parent dies. onEnter works from parent to children and onExit from
 * children to parent. Actions and scheduled callbacks are held by managers reached through
 * SceneManager, with the node as their target, so detaching without cleanup leaves them
 * registered.
 */
#include "engine/Node.h"

#include <cmath>

#include "engine/Action.h"
#include "engine/ActionManager.h"
#include "engine/EventDispatcher.h"
#include "engine/SceneManager.h"
#include "engine/Scheduler.h"

namespace engine {

Ref<Node> Node::create() {
  return createAndInit<Node>();
}

Node::Node() = default;

Node::~Node() {
  SceneManager& sm = SceneManager::instance();
  sm.eventDispatcher().removeListenersFor(this);
  sm.scheduler().unscheduleAll(this);
  // A child held by another Ref outlives this node, and its parent_ would dangle.
  for (auto& c : children_) c->parent_ = nullptr;
}

void Node::setLocalZOrder(int z) {
  if (z == localZ_) return;
  localZ_ = z;
  if (!parent_) return;
  // Re-insert among the siblings so the drawing order stays sorted and stable.
  Node* p = parent_;
  // The parent's list may hold the last reference, so erasing without this one could destroy the
  // node before it is inserted again.
  Ref<Node> self(this);
  auto& sib = p->children_;
  for (size_t i = 0; i < sib.size(); ++i) {
    if (sib[i].get() == this) {
      sib.erase(sib.begin() + long(i));
      break;
    }
  }
  p->insertChild(self, z);
}

// Walks back past larger z-orders only, so equals keep the order they were added: inserting z 1
// into 0, 1, 1, 2 puts it at index 3, after both ones.
void Node::insertChild(const Ref<Node>& child, int localZ) {
  child->localZ_ = localZ;
  size_t pos = children_.size();
  while (pos > 0 && children_[pos - 1]->localZ_ > localZ) --pos;
  children_.insert(children_.begin() + long(pos), child);
}

void Node::addChild(const Ref<Node>& child) {
  addChild(child, 0);
}

void Node::addChild(const Ref<Node>& child, int localZ) {
  // A child that already has a parent is left where it is, not moved; it must be removed there
  // first.
  if (!child || child->parent_ || child.get() == this) return;
  insertChild(child, localZ);
  // Set before onEnter, so that an override can already reach its parent.
  child->parent_ = this;
  if (running_) child->onEnter();
  onChildrenChanged();
}

void Node::addChild(const Ref<Node>& child, int localZ, int tag) {
  if (child) child->setTag(tag);
  addChild(child, localZ);
}

Node* Node::getChildByTag(int tag) const {
  for (const auto& c : children_)
    if (c->tag_ == tag) return c.get();
  return nullptr;
}

void Node::detachChild(size_t index, bool cleanup) {
  // Keeps the child alive through its exit and clean-up and past the erase below.
  Ref<Node> child = children_[index];
  if (running_) child->onExit();
  if (cleanup) child->cleanup();
  child->parent_ = nullptr;
  children_.erase(children_.begin() + long(index));
  onChildrenChanged();
}

void Node::removeChild(Node* child, bool cleanup) {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) {
      detachChild(i, cleanup);
      return;
    }
  }
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeFromParent(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
  while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

Transform Node::nodeToParentTransform() const {
  const Vec2 anchorPts{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
  float x = position_.x, y = position_.y;
  // At scale 1 without rotation this cancels the anchor offset subtracted below, so the position
  // names the lower-left corner.
  if (ignoreAnchorForPosition_) {
    x += anchorPts.x;
    y += anchorPts.y;
  }
  // Clockwise rotation in degrees.
  const double rad = double(rotation_) * 3.14159265358979323846 / 180.0;
  const float c = float(std::cos(rad)), s = float(std::sin(rad));
  Transform t;
  t.a = c * scaleX_;
  t.b = -s * scaleX_;
  t.c = s * scaleY_;
  t.d = c * scaleY_;
  // Makes the anchor point land on x, y. For content 100 by 50, anchor 0.5, 0.5, position 200, 100
  // and no scaling or rotation, the content's origin lands on 150, 75.
  t.tx = x - (t.a * anchorPts.x + t.c * anchorPts.y);
  t.ty = y - (t.b * anchorPts.x + t.d * anchorPts.y);
  return t;
}

Transform Node::nodeToWorldTransform() const {
  Transform t = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
  return t;
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
  return nodeToWorldTransform().inverse().apply(world);
}

Rect Node::boundingBox() const {
  return nodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

Action* Node::runAction(const Ref<Action>& action) {
  if (!action) return nullptr;
  // A node outside the running scene adds its action paused; resumeTarget in onEnter starts it.
  SceneManager::instance().actionManager().addAction(action, this, !running_);
  return action.get();
}

void Node::stopAllActions() {
  SceneManager::instance().actionManager().removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
  SceneManager::instance().actionManager().removeAction(action);
}

size_t Node::numberOfRunningActions() const {
  return SceneManager::instance().actionManager().numberOfRunningActionsInTarget(this);
}

void Node::schedule(const char* key, std::function<void(float)> callback, float interval) {
  SceneManager::instance().scheduler().schedule(this, key, std::move(callback), interval);
}

void Node::unschedule(const char* key) {
  SceneManager::instance().scheduler().unschedule(this, key);
}

void Node::unscheduleAll() {
  SceneManager::instance().scheduler().unscheduleAll(this);
}

void Node::onEnter() {
  running_ = true;
  SceneManager::instance().actionManager().resumeTarget(this);
  for (size_t i = 0; i < children_.size(); ++i) {
    Ref<Node> c = children_[i];
    // running_ is already true here, so a child added by a sibling's onEnter has been entered by
    // addChild; the check avoids entering it twice.
    if (!c->running_) c->onEnter();
  }
}

void Node::onExit() {
  // The size is read again on each pass and the Ref holds the current child, since an override may
  // change the list.
  for (size_t i = 0; i < children_.size(); ++i) {
    Ref<Node> c = children_[i];
    if (c->running_) c->onExit();
  }
  SceneManager::instance().actionManager().pauseTarget(this);
  running_ = false;
}

void Node::cleanup() {
  stopAllActions();
  unscheduleAll();
  for (size_t i = 0; i < children_.size(); ++i) {
    Ref<Node> c = children_[i];
    c->cleanup();
  }
}

const Texture* Node::drawnTexture(Rect&) const {
  return nullptr;
}

}  // namespace engine
