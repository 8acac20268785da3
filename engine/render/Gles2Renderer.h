#pragma once

#include <cstdint>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/render/FrameBatcher.h"
#include "engine/render/Letterbox.h"

namespace engine {

// The sprite renderer over OpenGL ES 2 (and so WebGL 1): one dynamic vertex buffer, one
// static index buffer, one draw call per batch of quads that share a texture. Design pixels
// fill a letterboxed viewport of the drawable; the bars are black.
//
// Filling pixels is most of a frame's cost on a phone, so each call does the least its quads
// need: no blending where they are opaque, and one of three fragment shaders (the picture,
// the picture times the vertex colour, the colour alone). The draw list has already left out
// what cannot be seen, the batcher cuts pictures to what shows of them and away what they
// hide, and what stays the same from frame to frame is drawn from a backdrop (below).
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
  // The context was lost, and everything on the GPU with it: forgets it all without a GL
  // call (deleting a lost context's objects is an error in the new one). init() then starts
  // again, and each picture is uploaded anew when next drawn.
  void forgetContext();

  // A frame in three steps: where it goes, what it shows (any number of lists, drawn in
  // order), and the drawing.
  void begin(Size design, int drawableWidth, int drawableHeight);
  void add(const DrawList& list);
  void end();
  // Makes a picture ready for drawing now, ahead of its first draw (a platform whose first
  // screen's pictures arrive one by one makes each ready while the others come): uploaded,
  // or for a picture of an atlas put in its place in the atlas's GPU copy (made empty for it
  // where there is none yet), so that the first frame has no atlas to put together. Where
  // asked, a texture made so is then drawn once into a target of the renderer's own, out of
  // sight: drivers leave work for a texture's first draw (laying out its memory, copying in
  // what was uploaded), and the first frame then does not wait on that. Draws nothing on the
  // screen.
  void prepare(Texture& picture, bool drawOnce);
  // Draws the last frame again from what the GPU still holds: after a buffer swap the back
  // buffer's contents are undefined, and a screenshot needs them.
  void redraw();
  // Which shortcuts it takes (FrameBatcher::Shortcuts): none is the reference that the others
  // are checked against. All by default.
  void setShortcuts(FrameBatcher::Shortcuts shortcuts) { shortcuts_ = shortcuts; }
  // Every picture drawn from the first one uploaded, whole: the same quads and pieces in the
  // fewest calls one texture allows. Not the game's look; the floor that the benchmarks
  // hold the drawing's calls against.
  void setOneTexture(bool on) { oneTexture_ = on; }

  int drawableWidth() const { return drawableWidth_; }
  // How many of the last frame's scene quads were drawn from the backdrop (see below).
  size_t backdropQuads() const { return backdropQuads_; }
  // How many of the pictures' textures the last frame's calls drew from (the backdrop, and
  // what filled it, apart).
  size_t texturesDrawn() const;
  int drawableHeight() const { return drawableHeight_; }

 private:
  FrameBatcher::Sampled nameOf(const Texture* texture);
  FrameBatcher::Sampled ownName(const Texture& texture);  // uploaded if need be
  // The atlases of the frame's pictures that have one place, so that a picture with several
  // is drawn from one of those (see Texture::atlasPlaces): noted for each list before it is
  // named, and forgotten at the next frame.
  void noteAtlases(const DrawList& list);
  size_t placeOf(const Texture& picture) const;
  std::vector<const Texture*> atlasesDrawn_;
  uint32_t upload(Texture& texture);
  void draw();
  void setUpDrawing();
  void drawCalls(const FrameBatcher::Draw* draws, size_t count, uint32_t quadBase);
  // The GL state the renderer alone sets, kept from frame to frame so that a frame makes
  // only the calls its draws need (on WebGL each call costs far more than on a native
  // driver): what is unknown is set again. The texture bound is taken as
  // unknown at each frame's start, since uploads and the backdrop bind their own, and
  // whoever draws between frames (a test's own target) may too; the programs are the
  // renderer's alone.
  struct State {
    bool known = false;  // the fixed set-up (buffers, attributes, blend function) made
    bool blending = false;
    float projection[2] = {0, 0};  // the programs' uniforms, by design size
    int viewport[4] = {0, 0, 0, 0};
    float clear[3] = {-1, -1, -1};
    uint32_t pointerBase = ~0u;  // the quad the attribute pointers start at
    size_t program = kFills;     // which of programs_ is in use; kFills: unknown
  };
  State state_;
  void setViewport(int x, int y, int width, int height);
  void setClearColour(float r, float g, float b);
  // The backdrop: where the first quads of a frame's scene are the same as the last frame's
  // and fill more than a screen's worth, they are drawn once into a picture of the viewport's
  // size, and that picture stands in for them for as long as they stay the same. Read back
  // pixel for pixel, it leaves every pixel as drawing them would.
  void addScene(const DrawList& list);
  bool prepareBackdrop();
  void dropBackdrop();
  static constexpr float kBackdropWorth = 1.25f;  // screens filled
  struct Quads {
    std::vector<const Texture*> textures;  // one a quad
    std::vector<DrawVertex> vertices;
  };
  struct Backdrop : Quads {
    uint32_t texture = 0, framebuffer = 0;
    int width = 0, height = 0;
    bool valid = false;  // holds what its quads draw
  };
  Backdrop backdrop_;
  Quads last_;  // the last frame's scene
  FrameBatcher backdropBatcher_;
  bool sceneAdded_ = false;
  size_t backdropQuads_ = 0;
  bool fillBackdrop_ = false;  // drawn into it first, this frame

  struct Program {
    uint32_t id = 0;
    int projection = -1;  // uniform locations
    int sampler = -1;
  };
  static constexpr size_t kFills = 3;  // one program per FrameBatcher::Fill
  bool ready_ = false;
  FrameBatcher::Shortcuts shortcuts_ = FrameBatcher::Shortcuts::kAll;
  bool oneTexture_ = false;
  uint32_t firstName_ = 0;  // the first picture's, for oneTexture_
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
  // Puts an atlas's slot in its GPU copy, unless it is there.
  void fillSlot(Texture& atlas, size_t slot);
  // What prepare does: the picture's GPU copy (or its place in its atlas's; true where that
  // made a texture), then a draw of it into a pixel of the renderer's own.
  bool placeAhead(Texture& picture);
  void drawUnseen(const Texture& picture);
  // That pixel, made at its first use.
  struct Unseen {
    uint32_t texture = 0, framebuffer = 0;
  };
  Unseen unseen_;
  static Gles2Renderer* active_;
  std::vector<Texture*> resident_;
};

}  // namespace engine
