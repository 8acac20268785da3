/*
 * Builds sprites and keeps the shown rectangle in step with the node's content size. The factories
 * all end in createWithTexture with a rectangle, and those given a file name get their picture
 * from the shared texture cache.
 */
#include "engine/Sprite.h"

#include "engine/SceneManager.h"

namespace engine {

Ref<Sprite> Sprite::create(const std::string& file) {
  return createWithTexture(SceneManager::instance().textureCache().addImage(file));
}

Ref<Sprite> Sprite::create(const std::string& file, const Rect& rect) {
  return createWithTexture(SceneManager::instance().textureCache().addImage(file), rect);
}

Ref<Sprite> Sprite::createWithTexture(const Ref<Texture>& texture) {
  // Measured in design pixels: a picture 200 pixels wide at density 2 gives a width of 100.
  // Without a texture the rectangle is empty.
  Rect whole = texture ? Rect(0, 0, texture->size().width, texture->size().height) : Rect();
  return createWithTexture(texture, whole);
}

Ref<Sprite> Sprite::createWithTexture(const Ref<Texture>& texture, const Rect& rect) {
  auto s = make<Sprite>();
  s->setAnchorPoint({0.5f, 0.5f});
  s->texture_ = texture;
  s->setTextureRect(rect);
  return s;
}

void Sprite::setTexture(const Ref<Texture>& texture) {
  texture_ = texture;
}

void Sprite::setTexture(const std::string& file) {
  setTexture(SceneManager::instance().textureCache().addImage(file));
}

void Sprite::setFrame(const Ref<Texture>& texture, const Rect& rect) {
  texture_ = texture;
  setTextureRect(rect);
}

void Sprite::setTextureRect(const Rect& rect) {
  rect_ = rect;
  setContentSize(rect.size);
}

// The returned pointer is borrowed from the sprite's own reference and is null when it has no
// texture.
const Texture* Sprite::drawnTexture(Rect& rect) const {
  rect = rect_;
  return texture_.get();
}

}  // namespace engine
