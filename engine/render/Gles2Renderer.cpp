#include "engine/render/Gles2Renderer.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstring>

#include "engine/Log.h"

namespace engine {
namespace {

constexpr const char* kTag = "gles2";

const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec4 u_projection;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
  gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
  v_texCoord = a_texCoord;
  v_color = vec4(a_color.rgb * a_color.a, a_color.a);
}
)";

// One per FrameBatcher::Fill. The picture alone where the colour is white at full opacity,
// and the colour alone for a plain colour: each pixel of a software renderer pays for every
// operation here.
const char* const kFragmentShaders[] = {
    R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main() {
  gl_FragColor = texture2D(u_texture, v_texCoord);
}
)",
    R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)",
    R"(
precision mediump float;
varying vec4 v_color;
void main() {
  gl_FragColor = v_color;
}
)",
};

enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

GLuint compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char text[512] = "";
    glGetShaderInfoLog(shader, sizeof text, nullptr, text);
    logWrite(kLogError, kTag, "%s shader does not compile: %s",
             kind == GL_VERTEX_SHADER ? "vertex" : "fragment", text);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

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

}  // namespace

Gles2Renderer* Gles2Renderer::active_ = nullptr;

void Gles2Renderer::onTextureGone(Texture& texture) {
  Gles2Renderer* r = active_;
  if (!r || texture.gpuHandle == 0) return;
  const GLuint name = texture.gpuHandle;
  glDeleteTextures(1, &name);
  texture.gpuHandle = 0;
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

GLuint Gles2Renderer::link(const char* fragmentSource) {
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindAttribLocation(program, kPosition, "a_position");
  glBindAttribLocation(program, kTexCoord, "a_texCoord");
  glBindAttribLocation(program, kColor, "a_color");
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char text[512] = "";
    glGetProgramInfoLog(program, sizeof text, nullptr, text);
    logWrite(kLogError, kTag, "shader program does not link: %s", text);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

bool Gles2Renderer::init() {
  if (ready_) return true;
  for (size_t i = 0; i < kFills; ++i) {
    Program& p = programs_[i];
    p.id = link(kFragmentShaders[i]);
    if (!p.id) {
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

  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = makeTexture(1, 1, white);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);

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
  Texture::setReleaseHook(&Gles2Renderer::onTextureGone);
  return true;
}

void Gles2Renderer::shutdown() {
  if (!ready_) return;
  for (Texture* t : resident_) {
    const GLuint name = t->gpuHandle;
    glDeleteTextures(1, &name);
    t->gpuHandle = 0;
  }
  resident_.clear();
  if (active_ == this) {
    Texture::setReleaseHook(nullptr);
    active_ = nullptr;
  }
  dropBackdrop();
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
    // Premultiplied once here, so that blending and filtering are right (see the header).
    // A picture of one colour samples the same from a single pixel (the draw list draws it
    // as its colour once it is known to be one), so only that pixel goes to the GPU.
    const size_t bytes = texture.isFlat() ? 4 : px.size();
    for (size_t i = 0; i < bytes; i += 4) {
      const unsigned a = px[i + 3];
      if (a == 255) continue;
      for (size_t c = 0; c < 3; ++c) px[i + c] = uint8_t((px[i + c] * a + 127) / 255);
    }
    name = texture.isFlat() ? makeTexture(1, 1, px.data()) : makeTexture(w, h, px.data());
  }
  texture.gpuHandle = name;
  resident_.push_back(&texture);
  return name;
}

uint32_t Gles2Renderer::nameOf(const Texture* texture) {
  if (!texture) return white_;
  if (texture->gpuHandle) return texture->gpuHandle;
  // The draw list only reads its pictures; the upload is the one place that writes to one
  // (its handle, and dropping the CPU copy), and the picture itself was never made const.
  return upload(const_cast<Texture&>(*texture));
}

void Gles2Renderer::begin(Size design, int drawableWidth, int drawableHeight) {
  drawableWidth_ = drawableWidth;
  drawableHeight_ = drawableHeight;
  viewport_ = Letterbox::fit(design, drawableWidth, drawableHeight);
  batcher_.clear();
  backdropBatcher_.clear();
  sceneAdded_ = false;
  fillBackdrop_ = false;
  backdropQuads_ = 0;
}

void Gles2Renderer::add(const DrawList& list) {
  if (!ready_) return;
  if (!sceneAdded_) {
    sceneAdded_ = true;
    addScene(list);
  } else {
    batcher_.append(
        list, [this](const Texture* t) { return nameOf(t); }, shortcuts_);
  }
  for (const Texture* t : list.hiddenTextures()) nameOf(t);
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

void Gles2Renderer::redraw() {
  if (ready_) draw();
}

void Gles2Renderer::setUpDrawing() {
  for (const Program& p : programs_) {
    glUseProgram(p.id);
    glUniform4f(p.projection, 2.0f / viewport_.design.width, 2.0f / viewport_.design.height, -1.0f,
                -1.0f);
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
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 1);
  const std::vector<FrameBatcher::Draw>& draws = batcher_.draws();
  if (fillBackdrop_ && viewport_.width > 0 && viewport_.height > 0) {
    // The first draws into the backdrop, as they would fill the viewport.
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, backdrop_.framebuffer);
    glViewport(0, 0, viewport_.width, viewport_.height);
    glClear(GL_COLOR_BUFFER_BIT);
    setUpDrawing();
    drawCalls(backdropBatcher_.draws().data(), backdropBatcher_.draws().size(),
              batcher_.quadCount());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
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
    if (d.fill != FrameBatcher::Fill::kColour && d.texture != bound) {
      glBindTexture(GL_TEXTURE_2D, d.texture);
      bound = d.texture;
    }
    const size_t base = size_t(quadBase + d.firstQuad) * 4 * stride;
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, x)));
    glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, u)));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, r)));
    glDrawElements(GL_TRIANGLES, GLsizei(d.quadCount) * 6, GL_UNSIGNED_SHORT, nullptr);
  }
}

}  // namespace engine
