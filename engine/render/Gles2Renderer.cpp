/*
 * Turns a frame's draw lists into GL calls, and makes and frees the GL objects they need. The
 * batchers gather quads on the CPU between begin() and end(); end() copies them into one vertex
 * buffer and draws. The frame's quads lie first in that buffer and the backdrop's after them, so
 * draw() passes drawCalls() the quad at which each group starts. The batchers and the buffer keep
 * their contents until the next frame, which is what redraw() relies on.
 */
#include "engine/render/Gles2Renderer.h"

#include <cstddef>

#include "engine/Log.h"
#include "engine/render/Gles2.h"

namespace engine {

using namespace gles2;

bool Gles2Renderer::init() {
  if (ready_) return true;
  // A program's place in the array is its Fill value, which drawCalls() uses as the index.
  for (size_t i = 0; i < kFills; ++i) {
    Program& p = programs_[i];
    p.id = linkProgram(i);
    if (!p.id) {
      // shutdown() returns at once unless ready_ is set, so it is set here to have the programs
      // already linked freed.
      ready_ = true;
      shutdown();
      return false;
    }
    p.projection = glGetUniformLocation(p.id, "u_projection");
    p.sampler = glGetUniformLocation(p.id, "u_texture");
  }

  // Every quad has the same two triangles, so the indices are made once for the longest
  // call; each call then starts its vertices at its own offset.
  std::vector<GLushort> indices(size_t(FrameBatcher::kMaxQuadsPerDraw) * 6);
  for (uint32_t q = 0; q < FrameBatcher::kMaxQuadsPerDraw; ++q) {
    // Corners come bottom-left, bottom-right, top-left, top-right.
    const GLushort v = GLushort(q * 4);
    // Quad 1 starts at vertex 4 and gets 4, 5, 6 and 6, 5, 7. The last, 16383, ends at vertex
    // 65535, the highest a GLushort holds.
    GLushort* i = &indices[size_t(q) * 6];
    i[0] = v;
    i[1] = GLushort(v + 1);
    i[2] = GLushort(v + 2);
    i[3] = GLushort(v + 2);
    i[4] = GLushort(v + 1);
    i[5] = GLushort(v + 3);
  }
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)),
               indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &vertexBuffer_);
  vertexCapacity_ = 0;

  // nameOf() gives this texture for a null picture: white times the vertex colour is that colour,
  // so a plain quad also comes out right under the tinted fill.
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = makeTexture(1, 1, white);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);

  // GL keeps an error until it is asked for, so one check here covers the calls above.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    logWrite(kLogError, kTag, "setting up the renderer failed (GL error 0x%x)", error);
    ready_ = true;
    shutdown();
    return false;
  }
  logWrite(kLogInfo, kTag, "renderer: %s, %s",
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
           reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  ready_ = true;
  // The release hook is a static function and finds its renderer through active_.
  active_ = this;
  Texture::setReleaseHook(&Gles2Renderer::onTextureGone);
  return true;
}

void Gles2Renderer::shutdown() {
  if (!ready_) return;
  for (Texture* t : resident_) {
    const GLuint name = t->gpuHandle;
    glDeleteTextures(1, &name);
    // With the handle at zero, nameOf() uploads the picture again should it be drawn after another
    // init().
    t->gpuHandle = 0;
  }
  resident_.clear();
  // Another renderer may have run init() since and own the hook now; then it is left in place.
  if (active_ == this) {
    Texture::setReleaseHook(nullptr);
    active_ = nullptr;
  }
  dropBackdrop();
  // With no textures kept, the comparison in addScene() matches zero quads, so stale picture
  // pointers are never taken for a match.
  last_.textures.clear();
  if (white_) glDeleteTextures(1, &white_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
  for (Program& p : programs_) {
    if (p.id) glDeleteProgram(p.id);
    p = Program();
  }
  white_ = vertexBuffer_ = indexBuffer_ = 0;
  vertexCapacity_ = 0;
  batcher_.clear();
  ready_ = false;
}

// For a context that is already lost: its names mean nothing now, so they are zeroed rather than
// deleted. shutdown() then finds nothing to delete and only resets the rest. The resident list has
// to be emptied first, because shutdown() deletes its entries without testing for zero.
void Gles2Renderer::forgetContext() {
  for (Texture* t : resident_) t->gpuHandle = 0;
  resident_.clear();
  backdrop_ = Backdrop();
  last_.textures.clear();
  white_ = vertexBuffer_ = indexBuffer_ = 0;
  for (Program& p : programs_) p = Program();
  shutdown();
}

void Gles2Renderer::begin(Size design, int drawableWidth, int drawableHeight) {
  drawableWidth_ = drawableWidth;
  drawableHeight_ = drawableHeight;
  // Set before any list is added, since addScene() compares the backdrop's size with this
  // viewport.
  viewport_ = Letterbox::fit(design, drawableWidth, drawableHeight);
  batcher_.clear();
  backdropBatcher_.clear();
  sceneAdded_ = false;
  fillBackdrop_ = false;
  backdropQuads_ = 0;
}

void Gles2Renderer::add(const DrawList& list) {
  if (!ready_) return;
  // Only the first list of a frame can be served by the backdrop; later ones are appended whole,
  // on top.
  if (!sceneAdded_) {
    sceneAdded_ = true;
    addScene(list);
  } else {
    batcher_.append(
        list, [this](const Texture* t) { return nameOf(t); }, shortcuts_);
  }
}

void Gles2Renderer::end() {
  if (!ready_) return;
  // The backdrop's calls after the frame's, in one buffer.
  const uint32_t quads = batcher_.quadCount() + backdropBatcher_.quadCount();
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  if (quads > vertexCapacity_) {
    // Grown only when a busier frame needs it; never shrunk.
    vertexCapacity_ = std::max({quads, vertexCapacity_ * 2, 256u});
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCapacity_) * 4 * sizeof(DrawVertex), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  const GLsizeiptr frameBytes = GLsizeiptr(batcher_.quadCount()) * 4 * sizeof(DrawVertex);
  if (frameBytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, frameBytes, batcher_.vertices().data());
  if (backdropBatcher_.quadCount() > 0)
    glBufferSubData(GL_ARRAY_BUFFER, frameBytes,
                    GLsizeiptr(backdropBatcher_.quadCount()) * 4 * sizeof(DrawVertex),
                    backdropBatcher_.vertices().data());
  draw();
}

// end() has already filled any pending backdrop, so this only samples it.
void Gles2Renderer::redraw() {
  if (ready_) draw();
}

void Gles2Renderer::setUpDrawing() {
  for (const Program& p : programs_) {
    glUseProgram(p.id);
    // Maps design pixels to GL's -1 to 1: at a width of 800 the scale is 0.0025, so x = 0 lands on
    // -1, 400 on 0 and 800 on 1.
    glUniform4f(p.projection, 2.0f / viewport_.design.width, 2.0f / viewport_.design.height, -1.0f,
                -1.0f);
    // The colour-only program has no sampler, so its location stays -1.
    if (p.sampler >= 0) glUniform1i(p.sampler, 0);
  }
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glEnableVertexAttribArray(kPosition);
  glEnableVertexAttribArray(kTexCoord);
  glEnableVertexAttribArray(kColor);
}

void Gles2Renderer::draw() {
  // glClear obeys the scissor, so one left on would keep part of the drawable from being cleared.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 1);
  const std::vector<FrameBatcher::Draw>& draws = batcher_.draws();
  if (fillBackdrop_ && viewport_.width > 0 && viewport_.height > 0) {
    // The first draws into the backdrop, as they would fill the viewport.
    GLint target = 0;
    // The target need not be framebuffer 0, so whatever was bound is remembered and put back.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, backdrop_.framebuffer);
    glViewport(0, 0, viewport_.width, viewport_.height);
    glClear(GL_COLOR_BUFFER_BIT);
    setUpDrawing();
    drawCalls(backdropBatcher_.draws().data(), backdropBatcher_.draws().size(),
              batcher_.quadCount());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    // Cleared so that redraw() does not fill it again; valid is set only once the picture really
    // holds its quads.
    fillBackdrop_ = false;
    backdrop_.valid = true;
  }
  glViewport(0, 0, drawableWidth_, drawableHeight_);
  const bool surround = viewport_.width < drawableWidth_ || viewport_.height < drawableHeight_;
  if (surround) glClearColor(SurroundColour::r, SurroundColour::g, SurroundColour::b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (viewport_.width <= 0 || viewport_.height <= 0) return;
  // GL counts the viewport from the bottom of the drawable.
  const int glY = drawableHeight_ - viewport_.y - viewport_.height;
  if (surround) {
    // Inside the picture, whatever the game leaves undrawn stays black, as on a phone.
    glClearColor(0, 0, 0, 1);
    // glClear ignores the viewport, so the scissor is what confines this clear to the picture.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport_.x, glY, viewport_.width, viewport_.height);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  glViewport(viewport_.x, glY, viewport_.width, viewport_.height);
  setUpDrawing();
  drawCalls(draws.data(), draws.size(), 0);
}

void Gles2Renderer::drawCalls(const FrameBatcher::Draw* draws, size_t count, uint32_t quadBase) {
  constexpr GLsizei stride = sizeof(DrawVertex);
  uint32_t bound = 0;
  // kFills is no fill's index, so the first call always selects its program.
  size_t used = kFills;
  bool blending = true;
  glEnable(GL_BLEND);
  for (size_t i = 0; i < count; ++i) {
    const FrameBatcher::Draw& d = draws[i];
    if (size_t(d.fill) != used) {
      used = size_t(d.fill);
      glUseProgram(programs_[used].id);
    }
    if (d.blend != blending) {
      blending = d.blend;
      if (blending)
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
    }
    // A plain colour samples nothing, so the bound texture stays as it is for a later call to
    // reuse.
    if (d.fill != FrameBatcher::Fill::kColour && d.texture != bound) {
      glBindTexture(GL_TEXTURE_2D, d.texture);
      bound = d.texture;
    }
    // The indices count from 0 in every call, so the attribute pointers move instead: with
    // quadBase 10 and firstQuad 3, index 0 reads vertex 52.
    const size_t base = size_t(quadBase + d.firstQuad) * 4 * stride;
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, x)));
    glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, u)));
    // Normalised, so a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, r)));
    glDrawElements(GL_TRIANGLES, GLsizei(d.quadCount) * 6, GL_UNSIGNED_SHORT, nullptr);
  }
}

}  // namespace engine
