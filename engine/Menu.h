#pragma once

#include <initializer_list>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/ImageButton.h"
#include "engine/Node.h"

namespace engine {

// Groups buttons. A touch that begins on an enabled, visible button of an enabled, visible
// menu goes to that menu alone; any other touch goes on to the other listeners. Buttons take
// on the menu's opacity.
class Menu : public Node {
 public:
  static Ref<Menu> create(std::initializer_list<Ref<ImageButton>> buttons);
  static Ref<Menu> create(const std::vector<Ref<ImageButton>>& buttons);
  Menu();
  ~Menu() override;

  NodeKind kind() const override { return NodeKind::Menu; }
  void setEnabled(bool on);
  bool isEnabled() const { return enabled_; }

 private:
  bool touchBegan(Touch* touch);
  void touchMoved(Touch* touch);
  void touchEnded(Touch* touch);
  void touchCancelled(Touch* touch);
  ImageButton* buttonAt(Vec2 world) const;
  bool shownOnScreen() const;

  Ref<TouchListener> listener_;
  Ref<ImageButton> selected_;
  bool enabled_ = true;
  bool tracking_ = false;
};

}  // namespace engine
