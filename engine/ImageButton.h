#pragma once

#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace engine {

// A two-state (normal, pressed) or three-state (normal, pressed, disabled) image button.
// It shows its pressed picture while a touch holds it, fires its callback on a release
// inside it, and while disabled shows its disabled picture (the normal one if it has none)
// and takes no touch.
class ImageButton : public Node {
 public:
  using Callback = std::function<void(Node* sender)>;

  static Ref<ImageButton> create(const std::string& normal, const std::string& pressed,
                                 Callback callback);
  static Ref<ImageButton> create(const std::string& normal, const std::string& pressed,
                                 const std::string& disabled, Callback callback);

  NodeKind kind() const override { return NodeKind::Button; }

  void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }
  bool isSelected() const { return selected_; }
  void selected() { selected_ = true; }
  void unselected() { selected_ = false; }
  // Fires the callback (when enabled), as a release inside the button does.
  void activate();

  // The picture shown now.
  const Texture* currentImage() const;
  const Texture* drawnTexture(Rect& rect) const override;

 private:
  Ref<Texture> normal_, pressed_, disabled_;
  Callback callback_;
  bool enabled_ = true;
  bool selected_ = false;
};

}  // namespace engine
