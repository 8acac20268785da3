/*
 * Turns a frame's draw lists into OpenGL ES 2 calls. begin() fits the viewport and empties the
 * batches, add() batches quads and has their textures uploaded where needed, and end() copies the
 * vertices to the GPU and draws; redraw() repeats the drawing from what that left behind. A record
 * of the GL state lasts from frame to frame and suppresses calls that would change nothing, so it
 * has to match the context at all times. Until init() succeeds, add(), end() and redraw() return
 * without effect.
 */
#include "engine/render/Gles2Renderer.h"

#include <algorithm>
#include <cstddef>

#include "engine/Log.h"
#include "engine/render/Gles2.h"

namespace engine {

using namespace gles2;

bool Gles2Renderer::init() {
  if (ready_) return true;
  for (size_t i = 0; i < kFills; ++i) {
    Program& p = programs_[i];
    p.id = linkProgram(i);
    if (!p.id) {
      // shutdown() returns at once unless ready_ is set, so it is set here to have the programs
      // already linked deleted.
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
  // Corner numbers are 16-bit, so kMaxQuadsPerDraw must not exceed 16384: the last corner is then
  // 65535.
  for (uint32_t q = 0; q < FrameBatcher::kMaxQuadsPerDraw; ++q) {
    // Corners come bottom-left, bottom-right, top-left, top-right.
    const GLushort v = GLushort(q * 4);
    GLushort* i = &indices[size_t(q) * 6];
    // The triangles share the diagonal from corner 1 to corner 2. Quad 1, with v = 4, gets 4, 5, 6
    // and 6, 5, 7.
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
  // No storage yet: the first end() with quads to draw allocates it.
  vertexCapacity_ = 0;

  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = makeTexture(1, 1, white);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);

  // GL keeps an error until it is asked for, so this one check covers the buffer and texture calls
  // above.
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
  active_ = this;
  // A fresh State counts as unknown, which makes the first setUpDrawing() issue the whole fixed
  // set-up.
  state_ = State();
  Texture::setReleaseHook(&Gles2Renderer::onTextureGone);
  return true;
}

void Gles2Renderer::shutdown() {
  if (!ready_) return;
  // The textures outlive the renderer's copies; a zero handle is what makes each upload again when
  // next drawn.
  for (Texture* t : resident_) {
    const GLuint name = t->gpuHandle;
    glDeleteTextures(1, &name);
    t->gpuHandle = 0;
  }
  resident_.clear();
  // A renderer initialised later has taken over the hook, and must keep it.
  if (active_ == this) {
    Texture::setReleaseHook(nullptr);
    active_ = nullptr;
  }
  dropBackdrop();
  last_.textures.clear();
  if (unseen_.framebuffer) glDeleteFramebuffers(1, &unseen_.framebuffer);
  if (unseen_.texture) glDeleteTextures(1, &unseen_.texture);
  unseen_ = Unseen();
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
  state_ = State();
  firstName_ = 0;
  ready_ = false;
}

// Names are zeroed before shutdown() is called, so its loops and tests find nothing to delete and
// it only resets the CPU side, ready_ included.
void Gles2Renderer::forgetContext() {
  for (Texture* t : resident_) t->gpuHandle = 0;
  resident_.clear();
  backdrop_ = Backdrop();
  unseen_ = Unseen();
  last_.textures.clear();
  white_ = vertexBuffer_ = indexBuffer_ = 0;
  for (Program& p : programs_) p = Program();
  shutdown();
}

// drawUnseen() runs a small frame of its own through here, so prepare() must not come between a
// frame's begin() and end(): the quads added so far would be lost.
void Gles2Renderer::begin(Size design, int drawableWidth, int drawableHeight) {
  drawableWidth_ = drawableWidth;
  drawableHeight_ = drawableHeight;
  viewport_ = Letterbox::fit(design, drawableWidth, drawableHeight);
  batcher_.clear();
  backdropBatcher_.clear();
  sceneAdded_ = false;
  fillBackdrop_ = false;
  backdropQuads_ = 0;
  atlasesDrawn_.clear();
}

void Gles2Renderer::add(const DrawList& list) {
  if (!ready_) return;
  // Must precede the naming of textures, since placeOf() picks among a picture's atlases by what
  // is noted here.
  noteAtlases(list);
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
  // Comes before the buffer calls below, which act on the vertex buffer it binds.
  setUpDrawing();
  // With room for 256 quads, a frame of 300 makes room for 512; a first frame of 10 makes room for
  // 256.
  if (quads > vertexCapacity_) {
    // Grown only when a busier frame needs it; never shrunk.
    vertexCapacity_ = std::max({quads, vertexCapacity_ * 2, 256u});
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCapacity_) * 4 * sizeof(DrawVertex), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  // Also the offset of the backdrop's vertices. draw() passes the same quad count as quadBase, and
  // the two must agree.
  const GLsizeiptr frameBytes = GLsizeiptr(batcher_.quadCount()) * 4 * sizeof(DrawVertex);
  if (frameBytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, frameBytes, batcher_.vertices().data());
  if (backdropBatcher_.quadCount() > 0)
    glBufferSubData(GL_ARRAY_BUFFER, frameBytes,
                    GLsizeiptr(backdropBatcher_.quadCount()) * 4 * sizeof(DrawVertex),
                    backdropBatcher_.vertices().data());
  draw();
}

// Valid until the next begin(), which empties the batches. Nothing is uploaded, and a backdrop
// already filled is not filled again.
void Gles2Renderer::redraw() {
  if (!ready_) return;
  setUpDrawing();
  draw();
}

size_t Gles2Renderer::texturesDrawn() const {
  const std::vector<FrameBatcher::Draw>& draws = batcher_.draws();
  auto picture = [&](const FrameBatcher::Draw& d) {
    return d.fill != FrameBatcher::Fill::kColour && d.texture != white_ &&
           d.texture != backdrop_.texture;
  };
  size_t n = 0;
  for (size_t i = 0; i < draws.size(); ++i) {
    if (!picture(draws[i])) continue;
    bool seen = false;
    // Only a texture's first appearance counts: picture draws from 5, 7, 5 give 2.
    for (size_t j = 0; j < i && !seen; ++j) seen = draws[j].texture == draws[i].texture;
    n += seen ? 0 : 1;
  }
  return n;
}

void Gles2Renderer::setViewport(int x, int y, int width, int height) {
  const int v[4] = {x, y, width, height};
  if (std::equal(v, v + 4, state_.viewport)) return;
  std::copy(v, v + 4, state_.viewport);
  glViewport(x, y, width, height);
}

void Gles2Renderer::setClearColour(float r, float g, float b) {
  // The record starts at -1, which no colour asked for here equals, so the first call gets
  // through.
  if (state_.clear[0] == r && state_.clear[1] == g && state_.clear[2] == b) return;
  state_.clear[0] = r;
  state_.clear[1] = g;
  state_.clear[2] = b;
  glClearColor(r, g, b, 1);
}

void Gles2Renderer::setUpDrawing() {
  if (!state_.known) {
    state_.known = true;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    state_.blending = false;
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kTexCoord);
    glEnableVertexAttribArray(kColor);
    for (size_t i = 0; i < kFills; ++i) {
      // The colour-only program has no u_texture, so its location is -1.
      if (programs_[i].sampler < 0) continue;
      glUseProgram(programs_[i].id);
      glUniform1i(programs_[i].sampler, 0);
      state_.program = i;
    }
    // Every quad number lies below this, so the next draw sets the attribute pointers.
    state_.pointerBase = ~0u;
    state_.projection[0] = state_.projection[1] = 0;
  }
  // Maps design pixels to GL's -1 to 1. For a width of 800, sx is 0.0025: x = 0 lands on -1 and x
  // = 800 on 0.0025 * 800 - 1 = 1.
  const float sx = 2.0f / viewport_.design.width, sy = 2.0f / viewport_.design.height;
  if (state_.projection[0] != sx || state_.projection[1] != sy) {
    state_.projection[0] = sx;
    state_.projection[1] = sy;
    for (size_t i = 0; i < kFills; ++i) {
      glUseProgram(programs_[i].id);
      glUniform4f(programs_[i].projection, sx, sy, -1.0f, -1.0f);
      state_.program = i;
    }
  }
}

void Gles2Renderer::draw() {
  const std::vector<FrameBatcher::Draw>& draws = batcher_.draws();
  if (fillBackdrop_ && viewport_.width > 0 && viewport_.height > 0) {
    // The first draws into the backdrop, as they would fill the viewport.
    GLint target = 0;
    // Asked for rather than taken as 0, since the frame may be going to another target, as
    // drawUnseen()'s does.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, backdrop_.framebuffer);
    setViewport(0, 0, viewport_.width, viewport_.height);
    setClearColour(0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawCalls(backdropBatcher_.draws().data(), backdropBatcher_.draws().size(),
              batcher_.quadCount());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    fillBackdrop_ = false;
    backdrop_.valid = true;
  }
  const bool surround = viewport_.width < drawableWidth_ || viewport_.height < drawableHeight_;
  // GL counts the viewport from the bottom of the drawable.
  const int glY = drawableHeight_ - viewport_.y - viewport_.height;
  if (surround || viewport_.width <= 0 || viewport_.height <= 0) {
    setViewport(0, 0, drawableWidth_, drawableHeight_);
    if (surround)
      setClearColour(SurroundColour::r, SurroundColour::g, SurroundColour::b);
    else
      setClearColour(0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (viewport_.width <= 0 || viewport_.height <= 0) return;
    // Inside the picture, whatever the game leaves undrawn stays black, as on a phone.
    setClearColour(0, 0, 0);
    // glClear ignores the viewport but obeys the scissor, so the scissor keeps this clear off the
    // bars.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport_.x, glY, viewport_.width, viewport_.height);
    glClear(GL_COLOR_BUFFER_BIT);
    // setUpDrawing() turns the scissor off only once, so left on it would clip the next frame's
    // full clear.
    glDisable(GL_SCISSOR_TEST);
  } else {
    // The picture fills the drawable: one clear does.
    setViewport(viewport_.x, glY, viewport_.width, viewport_.height);
    setClearColour(0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // glY was measured from the bottom: in a drawable 1000 high, a viewport at y = 50 and 800 high
  // gets 150.
  setViewport(viewport_.x, glY, viewport_.width, viewport_.height);
  drawCalls(draws.data(), draws.size(), 0);
}

// quadBase is where these draws' quads start in the vertex buffer: 0 for the frame, the frame's
// quad count for the backdrop's. A draw may not hold more than kMaxQuadsPerDraw quads, as the
// index buffer reaches no further.
void Gles2Renderer::drawCalls(const FrameBatcher::Draw* draws, size_t count, uint32_t quadBase) {
  constexpr GLsizei stride = sizeof(DrawVertex);
  uint32_t bound = ~0u;
  for (size_t i = 0; i < count; ++i) {
    const FrameBatcher::Draw& d = draws[i];
    if (size_t(d.fill) != state_.program) {
      state_.program = size_t(d.fill);
      glUseProgram(programs_[state_.program].id);
    }
    if (d.blend != state_.blending) {
      state_.blending = d.blend;
      if (d.blend)
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
    }
    if (d.fill != FrameBatcher::Fill::kColour && d.texture != bound) {
      glBindTexture(GL_TEXTURE_2D, d.texture);
      bound = d.texture;
    }
    // The attribute pointers stay where they are while a call's quads lie within the index
    // buffer's reach of where they start: the call then starts at its quads' first index.
    const uint32_t first = quadBase + d.firstQuad;
    // Were the limit 1000 and the base 0, 50 quads from 900 would fit and start at index byte 900
    // * 12 = 10800; 20 quads from 990 would end at 1010, so the base moves to 990 and the index
    // offset is 0.
    if (first < state_.pointerBase ||
        first + d.quadCount > state_.pointerBase + FrameBatcher::kMaxQuadsPerDraw) {
      state_.pointerBase = first;
      const size_t base = size_t(first) * 4 * stride;
      glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(base + offsetof(DrawVertex, x)));
      glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(base + offsetof(DrawVertex, u)));
      // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
      glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(base + offsetof(DrawVertex, r)));
    }
    const size_t index = size_t(first - state_.pointerBase) * 6 * sizeof(GLushort);
    glDrawElements(GL_TRIANGLES, GLsizei(d.quadCount) * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(index));
  }
}

}  // namespace engine
