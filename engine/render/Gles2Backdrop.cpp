// The backdrop: the unchanging first quads of a frame's scene, drawn once into a picture
// that stands in for them.
#include <cstddef>
#include <cstring>

#include "engine/render/Gles2.h"
#include "engine/render/Gles2Renderer.h"

namespace engine {

using namespace gles2;

namespace {

// How many of the first quads of a list are the same as those kept.
size_t sameQuadsFromTheStart(const DrawList& list, const std::vector<const Texture*>& textures,
                             const std::vector<DrawVertex>& vertices) {
  const size_t most = std::min({list.quadCount(), textures.size(), vertices.size() / 4});
  size_t n = 0;
  for (const DrawBatch& b : list.batches()) {
    for (uint32_t q = b.firstQuad; q < b.firstQuad + b.quadCount; ++q, ++n) {
      if (n >= most || textures[q] != b.texture ||
          std::memcmp(&list.vertices()[size_t(q) * 4], &vertices[size_t(q) * 4],
                      4 * sizeof(DrawVertex)) != 0)
        return n;
    }
  }
  return n;
}

// The screens' worth of pixels that the first `count` quads fill.
float screensFilled(const DrawList& list, size_t count, Size design) {
  if (design.width <= 0 || design.height <= 0) return 0;
  double area = 0;
  for (size_t q = 0; q < count; ++q) {
    const Rect r = clipTo(quadBounds(&list.vertices()[q * 4]), {0, 0, design.width, design.height});
    area += double(r.size.width) * double(r.size.height);
  }
  return float(area / (double(design.width) * double(design.height)));
}

void keep(const DrawList& list, size_t count, std::vector<const Texture*>& textures,
          std::vector<DrawVertex>& vertices) {
  vertices.assign(list.vertices().begin(), list.vertices().begin() + ptrdiff_t(count * 4));
  textures.clear();
  for (const DrawBatch& b : list.batches()) {
    for (uint32_t q = b.firstQuad; q < b.firstQuad + b.quadCount && q < count; ++q)
      textures.push_back(b.texture);
  }
}

}  // namespace

void Gles2Renderer::addScene(const DrawList& list) {
  auto names = [this](const Texture* t) { return nameOf(t); };
  const uint32_t quads = uint32_t(list.quadCount());
  const bool sized = backdrop_.width == viewport_.width && backdrop_.height == viewport_.height;
  size_t under = 0;  // quads the backdrop stands for
  if (shortcuts_ == FrameBatcher::Shortcuts::kAll && viewport_.width > 0 && viewport_.height > 0) {
    if (backdrop_.valid && sized &&
        sameQuadsFromTheStart(list, backdrop_.textures, backdrop_.vertices) ==
            backdrop_.textures.size()) {
      under = backdrop_.textures.size();
    } else {
      // What stayed as it was since the last frame is likely to stay a while longer: worth
      // keeping in a picture of its own once it costs more to fill than that picture does.
      backdrop_.valid = false;
      const size_t same = sameQuadsFromTheStart(list, last_.textures, last_.vertices);
      if (same > 0 && screensFilled(list, same, viewport_.design) >= kBackdropWorth &&
          prepareBackdrop()) {
        keep(list, same, backdrop_.textures, backdrop_.vertices);
        backdropBatcher_.append(list, names, shortcuts_, {0, uint32_t(same)}, {});
        fillBackdrop_ = true;
        under = same;
      }
    }
  }
  keep(list, list.quadCount(), last_.textures, last_.vertices);
  backdropQuads_ = under;
  if (under == 0) {
    batcher_.append(list, names, shortcuts_);
    return;
  }
  batcher_.append(list, names, shortcuts_, {uint32_t(under), quads},
                  {backdrop_.texture, viewport_.design});
}

bool Gles2Renderer::prepareBackdrop() {
  if (backdrop_.width == viewport_.width && backdrop_.height == viewport_.height &&
      backdrop_.framebuffer)
    return true;
  dropBackdrop();
  glGenTextures(1, &backdrop_.texture);
  glBindTexture(GL_TEXTURE_2D, backdrop_.texture);
  // Read back pixel for pixel.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, viewport_.width, viewport_.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  glGenFramebuffers(1, &backdrop_.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, backdrop_.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backdrop_.texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
  if (!complete) {
    dropBackdrop();
    return false;
  }
  backdrop_.width = viewport_.width;
  backdrop_.height = viewport_.height;
  return true;
}

void Gles2Renderer::dropBackdrop() {
  if (backdrop_.framebuffer) glDeleteFramebuffers(1, &backdrop_.framebuffer);
  if (backdrop_.texture) glDeleteTextures(1, &backdrop_.texture);
  backdrop_.framebuffer = backdrop_.texture = 0;
  backdrop_.width = backdrop_.height = 0;
  backdrop_.valid = false;
}

}  // namespace engine
