#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

class Action;
class Texture;

enum class NodeKind { Scene, Layer, Sprite, Menu, Button, Node };

// A node of the scene tree. Position is the anchor point's place in the parent; scale and
// rotation (degrees, clockwise) turn about the anchor point. Children at the same local
// z-order are drawn in the order they were added, later on top.
class Node : public RefCounted {
 public:
  static constexpr int kNoTag = -1;

  static Ref<Node> create();
  Node();
  ~Node() override;

  virtual bool init() { return true; }
  virtual NodeKind kind() const { return NodeKind::Node; }

  // Geometry.
  void setPosition(Vec2 p) { position_ = p; }
  void setPosition(float x, float y) { position_ = {x, y}; }
  Vec2 position() const { return position_; }
  void setAnchorPoint(Vec2 a) { anchor_ = a; }
  Vec2 anchorPoint() const { return anchor_; }
  void setScale(float s) { scaleX_ = scaleY_ = s; }
  void setScaleX(float s) { scaleX_ = s; }
  void setScaleY(float s) { scaleY_ = s; }
  float scale() const { return scaleX_; }
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void setRotation(float degrees) { rotation_ = degrees; }
  float rotation() const { return rotation_; }
  void setContentSize(Size s) { contentSize_ = s; }
  Size contentSize() const { return contentSize_; }
  // Layers and menus are placed by their lower-left corner while still scaling about their
  // anchor point.
  void setIgnoreAnchorForPosition(bool on) { ignoreAnchorForPosition_ = on; }

  // Appearance.
  void setOpacity(uint8_t o) { opacity_ = o; }
  uint8_t opacity() const { return opacity_; }
  // A node that cascades its opacity passes it on to its children (menus to their buttons).
  void setCascadeOpacity(bool on) { cascadeOpacity_ = on; }
  bool cascadesOpacity() const { return cascadeOpacity_; }
  void setVisible(bool v) { visible_ = v; }
  bool isVisible() const { return visible_; }
  void setTag(int t) { tag_ = t; }
  int tag() const { return tag_; }
  void setLocalZOrder(int z);
  int localZOrder() const { return localZ_; }

  // Tree.
  void addChild(const Ref<Node>& child);
  void addChild(const Ref<Node>& child, int localZ);
  void addChild(const Ref<Node>& child, int localZ, int tag);
  // A direct child with this tag, the first added; null when there is none.
  Node* getChildByTag(int tag) const;
  // Removing with clean-up stops the child's actions and scheduled callbacks for good.
  void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeFromParent(bool cleanup = true);
  void removeAllChildren(bool cleanup = true);
  const std::vector<Ref<Node>>& children() const { return children_; }
  Node* parent() const { return parent_; }
  // True while the node is part of the running scene.
  bool isRunning() const { return running_; }

  // Transforms.
  Transform nodeToParentTransform() const;
  Transform nodeToWorldTransform() const;
  Vec2 convertToNodeSpace(Vec2 world) const;
  // The axis-aligned box of the node's content in its parent's coordinates, scale and
  // rotation included.
  Rect boundingBox() const;

  // Actions; a node that is not running yet starts its actions when it enters the scene.
  Action* runAction(const Ref<Action>& action);
  void stopAllActions();
  void stopAction(Action* action);
  size_t numberOfRunningActions() const;

  // Scheduled callbacks, repeating every interval seconds, keyed by name.
  void schedule(const char* key, std::function<void(float)> callback, float interval);
  void unschedule(const char* key);
  void unscheduleAll();

  // Entering and leaving the running scene.
  virtual void onEnter();
  virtual void onExit();
  // Stops actions and callbacks of this node and its subtree.
  virtual void cleanup();

  // What a renderer draws for this node itself: a picture and the rectangle of it in pixels
  // (origin top-left). Null when the node draws nothing of its own.
  virtual const Texture* drawnTexture(Rect& rect) const;

  // Draw order bookkeeping for touch routing (topmost first); set by the dispatcher.
  uint32_t drawOrderIndex = 0;

 protected:
  virtual void onChildrenChanged() {}

 private:
  void insertChild(const Ref<Node>& child, int localZ);
  void detachChild(size_t index, bool cleanup);

  Vec2 position_;
  Vec2 anchor_;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  Size contentSize_;
  uint8_t opacity_ = 255;
  bool cascadeOpacity_ = false;
  bool visible_ = true;
  bool ignoreAnchorForPosition_ = false;
  bool running_ = false;
  int tag_ = kNoTag;
  int localZ_ = 0;
  std::vector<Ref<Node>> children_;
  Node* parent_ = nullptr;
};

}  // namespace engine
