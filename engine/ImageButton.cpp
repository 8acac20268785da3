/*
 * Builds image buttons from cached pictures and picks the one to draw from the enabled and
 * selected flags. Touch handling elsewhere sets those flags and calls activate; drawing asks
 * drawnTexture, which goes through currentImage.
 */
#include "engine/ImageButton.h"

#include "engine/SceneManager.h"

namespace engine {

Ref<ImageButton> ImageButton::create(const std::string& normal, const std::string& pressed,
                                     Callback callback) {
  return create(normal, pressed, std::string(), std::move(callback));
}

Ref<ImageButton> ImageButton::create(const std::string& normal, const std::string& pressed,
                                     const std::string& disabled, Callback callback) {
  TextureCache& cache = SceneManager::instance().textureCache();
  auto b = make<ImageButton>();
  b->normal_ = cache.addImage(normal);
  b->pressed_ = cache.addImage(pressed);
  if (!disabled.empty()) b->disabled_ = cache.addImage(disabled);
  b->callback_ = std::move(callback);
  b->setAnchorPoint({0.5f, 0.5f});
  // The normal picture alone sets the size; a pressed or disabled picture of other measurements is
  // stretched to it when drawn.
  b->setContentSize(b->normal_->size());
  b->setCascadeOpacity(true);
  return b;
}

void ImageButton::activate() {
  if (!enabled_ || !callback_) return;
  Ref<ImageButton> self(this);  // the callback may take the button off the screen
  Callback cb = callback_;
  cb(this);
}

const Texture* ImageButton::currentImage() const {
  // Being disabled outranks being selected, so a button disabled while held does not show its
  // pressed picture.
  if (!enabled_) return disabled_ ? disabled_.get() : normal_.get();
  return selected_ ? pressed_.get() : normal_.get();
}

const Texture* ImageButton::drawnTexture(Rect& rect) const {
  const Texture* t = currentImage();
  const Size s = t->size();
  rect = {0, 0, s.width, s.height};
  return t;
}

}  // namespace engine
