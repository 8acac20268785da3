#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace engine {

// An image sprite: a picture, or a rectangle of one (pixels, origin top-left).
class Sprite : public Node {
 public:
  static Ref<Sprite> create(const std::string& file);
  static Ref<Sprite> create(const std::string& file, const Rect& rect);
  static Ref<Sprite> createWithTexture(const Ref<Texture>& texture);
  static Ref<Sprite> createWithTexture(const Ref<Texture>& texture, const Rect& rect);

  NodeKind kind() const override { return NodeKind::Sprite; }

  // Switches only the picture: the texture rectangle, size, scale, position, rotation and
  // tag stay as they are.
  void setTexture(const Ref<Texture>& texture);
  void setTexture(const std::string& file);
  // Shows a new picture with its own rectangle (a frame of an animation).
  void setFrame(const Ref<Texture>& texture, const Rect& rect);
  void setTextureRect(const Rect& rect);

  Texture* texture() const { return texture_.get(); }
  const Rect& textureRect() const { return rect_; }

  const Texture* drawnTexture(Rect& rect) const override;

 private:
  Ref<Texture> texture_;
  Rect rect_;
};

}  // namespace engine
