#pragma once

#include <cstdint>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/platform/gles2/FrameBatcher.h"
#include "engine/platform/gles2/Letterbox.h"

namespace engine {

// The sprite renderer over OpenGL ES 2 (and so WebGL 1): one dynamic vertex buffer, one
// static index buffer, one draw call per batch of quads that share a texture. Design pixels
// fill a letterboxed viewport of the drawable; the bars are black.
//
// Filling pixels is most of a frame's cost on a phone, so each call does the least its quads
// need: no blending where they are opaque, and one of three fragment shaders (the picture,
// the picture times the vertex colour, the colour alone). The draw list has already left out
// what cannot be seen.
//
// Alpha: the pictures come with straight alpha. They are premultiplied once at upload and
// the vertex colour is premultiplied in the vertex shader, so blending is (ONE,
// ONE_MINUS_SRC_ALPHA): linear filtering then never bleeds the colour of fully transparent
// pixels into the edges of a picture.
//
// Every call needs the GL context current. init() and shutdown() pair up; the destructor
// does no GL work, since the context may already be gone by then.
class Gles2Renderer {
 public:
  Gles2Renderer() = default;
  ~Gles2Renderer() = default;
  Gles2Renderer(const Gles2Renderer&) = delete;
  Gles2Renderer& operator=(const Gles2Renderer&) = delete;

  // Compiles the shaders and makes the buffers; false (with a log line) when it cannot.
  bool init();
  // Frees everything on the GPU and lets go of the pictures it kept.
  void shutdown();

  // A frame in three steps: where it goes, what it shows (any number of lists, drawn in
  // order), and the drawing.
  void begin(Size design, int drawableWidth, int drawableHeight);
  void add(const DrawList& list);
  void end();
  // Draws the last frame again from what the GPU still holds: after a buffer swap the back
  // buffer's contents are undefined, and a screenshot needs them.
  void redraw();
  // Off: every call blended with the picture times the vertex colour, the reference that the
  // shortcuts are checked against. On by default.
  void setShortcuts(bool on) { shortcuts_ = on; }

  int drawableWidth() const { return drawableWidth_; }
  int drawableHeight() const { return drawableHeight_; }

 private:
  uint32_t nameOf(const Texture* texture);
  uint32_t upload(Texture& texture);
  static uint32_t link(const char* fragmentSource);
  void draw();

  struct Program {
    uint32_t id = 0;
    int projection = -1;  // uniform locations
    int sampler = -1;
  };
  static constexpr size_t kFills = 3;  // one program per FrameBatcher::Fill
  bool ready_ = false;
  bool shortcuts_ = true;
  Program programs_[kFills];
  uint32_t vertexBuffer_ = 0;
  uint32_t indexBuffer_ = 0;
  uint32_t vertexCapacity_ = 0;  // in quads
  uint32_t white_ = 0;
  int maxTextureSize_ = 0;
  Letterbox viewport_;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  FrameBatcher batcher_;
  // The pictures with a GPU copy. The list does not hold them: a picture that goes (the
  // texture cache drops the pictures of a screen that was left) frees its GPU copy through
  // the texture release hook, which takes it off the list.
  static void onTextureGone(Texture& texture);
  static Gles2Renderer* active_;
  std::vector<Texture*> resident_;
};

}  // namespace engine
