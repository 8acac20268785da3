// The pictures' GPU copies: uploaded at first use, premultiplied, and freed when the picture
// goes.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/Log.h"
#include "engine/render/Gles2.h"
#include "engine/render/Gles2Renderer.h"

namespace engine {

using namespace gles2;

namespace gles2 {

GLuint makeTexture(int width, int height, const uint8_t* rgba) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Pictures of any size: ES 2 allows those only without mipmaps and clamped.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return name;
}

}  // namespace gles2

Gles2Renderer* Gles2Renderer::active_ = nullptr;

namespace {

// Premultiplied once, as the pixels go to the GPU, so that blending and filtering are right
// (see the header).
void premultiply(uint8_t* px, size_t bytes) {
  for (size_t i = 0; i < bytes; i += 4) {
    const unsigned a = px[i + 3];
    if (a == 255) continue;
    for (size_t c = 0; c < 3; ++c) px[i + c] = uint8_t((px[i + c] * a + 127) / 255);
  }
}

}  // namespace

void Gles2Renderer::onTextureGone(Texture& texture) {
  Gles2Renderer* r = active_;
  if (!r || texture.gpuHandle == 0) return;
  const GLuint name = texture.gpuHandle;
  glDeleteTextures(1, &name);
  texture.gpuHandle = 0;
  if (r->firstName_ == name) r->firstName_ = 0;
  // Its name may come back for another picture: what was drawn with it is no longer known.
  // Pictures go when their screen is left, and the backdrop's memory goes with them.
  r->dropBackdrop();
  r->last_.textures.clear();
  for (size_t i = 0; i < r->resident_.size(); ++i) {
    if (r->resident_[i] != &texture) continue;
    r->resident_[i] = r->resident_.back();
    r->resident_.pop_back();
    break;
  }
}

uint32_t Gles2Renderer::upload(Texture& texture) {
  const int w = texture.width(), h = texture.height();
  // Decoded only now that it is drawn. The GPU copy is all that is drawn from: the CPU copy
  // leaves the picture here, and is premultiplied where it lies rather than copied.
  const bool decoded = texture.ensurePixels();
  std::vector<uint8_t> px = texture.takePixels();
  GLuint name = 0;
  if (!decoded || px.size() != texture.byteSize() || w <= 0 || h <= 0) {
    logWrite(kLogError, kTag, "picture %s: cannot be decoded, drawn in magenta",
             texture.name().c_str());
    const uint8_t magenta[4] = {255, 0, 255, 255};
    name = makeTexture(1, 1, magenta);
  } else {
    if (w > maxTextureSize_ || h > maxTextureSize_)
      logWrite(kLogWarn, kTag, "picture %s: %dx%d is over this GPU's limit of %d",
               texture.name().c_str(), w, h, maxTextureSize_);
    // A picture of one colour samples the same from a single pixel (the draw list draws it
    // as its colour once it is known to be one), so only that pixel goes to the GPU.
    premultiply(px.data(), texture.isFlat() ? 4 : px.size());
    name = texture.isFlat() ? makeTexture(1, 1, px.data()) : makeTexture(w, h, px.data());
  }
  texture.gpuHandle = name;
  resident_.push_back(&texture);
  return name;
}

void Gles2Renderer::prepare(Texture& picture, bool drawOnce) {
  // A texture drawn once already has had what its first draw does (its memory laid out, what
  // was uploaded copied in); a place filled in it since is a small copy, left to the frame.
  // The one-texture reference draws from the first picture its frames draw.
  if (placeAhead(picture) && drawOnce && !oneTexture_) drawUnseen(picture);
}

bool Gles2Renderer::placeAhead(Texture& picture) {
  Texture* atlas = picture.atlas();
  if (!atlas) {
    if (picture.gpuHandle) return false;
    upload(picture);
    return true;
  }
  const bool made = !atlas->gpuHandle;
  if (made) {
    // The empty copy is never sampled where nothing was put: a picture's place is filled
    // before the picture is drawn from it, and its repeated edges keep filtering inside.
    atlas->gpuHandle = makeTexture(atlas->width(), atlas->height(), nullptr);
    atlas->clearSlots();
    resident_.push_back(atlas);
  }
  fillSlot(*atlas, picture.atlasSlot());
  return made;
}

void Gles2Renderer::drawUnseen(const Texture& picture) {
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  if (!unseen_.framebuffer) {
    unseen_.texture = makeTexture(1, 1, nullptr);
    glGenFramebuffers(1, &unseen_.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, unseen_.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, unseen_.texture, 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, unseen_.framebuffer);
  // The whole picture over the one pixel, as a frame of its own.
  DrawList list;
  const Size size = picture.size();
  list.addQuad(&picture, Transform{}, Size{1, 1}, Rect{0, 0, size.width, size.height}, 255);
  begin(Size{1, 1}, 1, 1);
  add(list);
  end();
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
}

void Gles2Renderer::fillSlot(Texture& atlas, size_t slot) {
  if (atlas.slotFilled(slot)) return;
  std::vector<uint8_t> px;
  PicturePiece area;
  atlas.slotPixels(slot, px, area);
  premultiply(px.data(), px.size());
  glBindTexture(GL_TEXTURE_2D, atlas.gpuHandle);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0, GL_RGBA,
                  GL_UNSIGNED_BYTE, px.data());
}

FrameBatcher::Sampled Gles2Renderer::nameOf(const Texture* texture) {
  if (!texture) return {white_};
  if (oneTexture_ && firstName_) {
    // Each picture is still uploaded, and so still cut into what shows of it.
    ownName(*texture);
    return {firstName_};
  }
  const FrameBatcher::Sampled own = ownName(*texture);
  if (!firstName_) firstName_ = own.name;
  return own;
}

void Gles2Renderer::noteAtlases(const DrawList& list) {
  for (const DrawBatch& b : list.batches()) {
    if (!b.texture || b.texture->atlasPlaces() != 1) continue;
    const Texture* atlas = b.texture->atlas();
    if (std::find(atlasesDrawn_.begin(), atlasesDrawn_.end(), atlas) == atlasesDrawn_.end())
      atlasesDrawn_.push_back(atlas);
  }
}

size_t Gles2Renderer::placeOf(const Texture& picture) const {
  const size_t places = picture.atlasPlaces();
  if (places < 2) return 0;
  // The atlas that other pictures of the frame are drawn from, so that it costs no texture
  // of its own; else one already on the GPU, so that it costs no upload; else its own
  // folder's.
  for (size_t i = 0; i < places; ++i) {
    if (std::find(atlasesDrawn_.begin(), atlasesDrawn_.end(), picture.atlas(i)) !=
        atlasesDrawn_.end())
      return i;
  }
  for (size_t i = 0; i < places; ++i)
    if (picture.atlas(i)->gpuHandle != 0) return i;
  return 0;
}

FrameBatcher::Sampled Gles2Renderer::ownName(const Texture& picture) {
  const Texture* texture = &picture;
  const size_t place = placeOf(picture);
  if (Texture* atlas = texture->atlas(place)) {
    // Drawn from its atlas's one GPU copy. Uploading the atlas reads what each of its
    // pictures holds; a picture takes that on its first draw.
    const uint32_t name = atlas->gpuHandle ? atlas->gpuHandle : upload(*atlas);
    // A copy filled a picture at a time may not hold this one yet.
    fillSlot(*atlas, texture->atlasSlot(place));
    const_cast<Texture&>(*texture).adoptAtlasFacts();
    const PicturePiece r = texture->atlasRect(place);
    const float w = float(atlas->width()), h = float(atlas->height());
    return {name, float(r.x0) / w, float(r.y0) / h, float(r.x1 - r.x0) / w, float(r.y1 - r.y0) / h};
  }
  if (texture->gpuHandle) return {texture->gpuHandle};
  // The draw list only reads its pictures; the upload is the one place that writes to one
  // (its handle, and dropping the CPU copy), and the picture itself was never made const.
  return {upload(const_cast<Texture&>(*texture))};
}

}  // namespace engine
