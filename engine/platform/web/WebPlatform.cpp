#include "engine/platform/web/WebPlatform.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/InputQueue.h"
#include "engine/JavaBridge.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "engine/render/AdBanner.h"
#include "engine/render/Gles2Renderer.h"

extern "C" {
int web_audio_init();
void web_audio_set_hidden(int hidden);
void web_audio_play_music(const char* path, const uint8_t* data, int size, int loop);
void web_audio_stop_music();
void web_audio_play_effect(const char* path, const uint8_t* data, int size, int loop, float pitch,
                           float pan, float gain);
int web_vibrate(int milliseconds);
void web_canvas_pixels(int* width, int* height);
void web_watch_canvas();
int web_reference_one_texture();
void web_canvas_origin(double* left, double* top);
double web_device_pixel_ratio();
int web_files_pending();
void web_waiting_for_files(int waiting);
void web_start_failed(const char* kind, const char* detail);
}

namespace engine {
namespace {

constexpr const char* kTag = "web";
constexpr const char* kCanvas = "#canvas";
WebPlatform* gRunning = nullptr;

class WebPlatformImpl : public WebPlatform {
 public:
  ~WebPlatformImpl() override { close(); }
  const char* name() const override { return "web"; }
  bool open(const PlatformConfig& config) override;
  void close() override;
  bool pollEvent(InputEvent& event) override;
  void present(const DrawList& frame) override;
  FrameStage stage() override;
  double now() override { return emscripten_get_now() / 1000.0; }
  bool screenshot(const std::string& pngPath) override;
  void playMusic(const SoundData& sound, bool loop) override;
  void stopMusic() override { web_audio_stop_music(); }
  void playEffect(const SoundData& sound, bool loop, float pitch, float pan, float gain) override;
  void vibrate(float seconds) override;

  void setWake(Wake wake) override { wake_ = wake; }
  void back() override { push(InputEvent::Type::Back, 0, {}); }
  void flush() override;
  void canvasPixels(int& width, int& height) override { web_canvas_pixels(&width, &height); }
  void runFrames(Frame frame) override;
  void endFrames() override;
  void paceNextFrame(bool skipped, bool quiet) override;
  void preparePicture(const std::string& path, int density, bool drawAhead) override;
  void wakeFrames() override;
  bool asleep() const override { return pace_ == Pace::Asleep; }
  bool takeWoken() override {
    const bool woken = woken_;
    woken_ = false;
    return woken;
  }

 private:
  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
  static EM_BOOL onContextLost(int type, const void*, void* self);
  static EM_BOOL onContextRestored(int type, const void*, void* self);
  static EM_BOOL onResize(int type, const EmscriptenUiEvent* e, void* self);

  enum class Pace { Display, Timer, Asleep, Ended };
  void setPace(Pace pace);
  Pace pace_ = Pace::Display;
  // The frames have begun: before, the page shows no game, and a touch, a click or the back
  // key made then is on nothing of it (the page going away or coming back is kept).
  bool running_ = false;
  int stillFrames_ = 0;  // left out in a row
  bool woken_ = false;

  Letterbox letterbox() const;
  void push(InputEvent::Type type, int id, Vec2 at);
  // A finger that began on a letterbox bar is not on the device's screen: its later moves
  // and its lift are dropped too.
  bool isDown(int id) const;
  void setDown(int id, bool down);

  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  Gles2Renderer renderer_;
  const DrawList* pending_ = nullptr;  // the runner's, valid until it presents again
  AdBanner banner_;
  InputQueue queue_;
  Wake wake_ = nullptr;
  std::array<int, 16> down_{};
  size_t downCount_ = 0;
  bool mouseDown_ = false;
  bool hidden_ = false;
  bool contextLost_ = false;
  uint32_t losses_ = 0;  // contexts restored, pages shown again: what the canvas showed went
  bool waitingShown_ = false;
  bool audio_ = false;
  bool noVibrationSaid_ = false;
  int width_ = 1, height_ = 1;
  Size design_;  // the app's, as the platform was opened with it
};

bool WebPlatformImpl::open(const PlatformConfig& config) {
  if (context_) return true;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  // The page behind the canvas must never show through: what a phone's screen shows is
  // opaque, whatever alpha the app asks of its surface.
  attrs.alpha = EM_FALSE;
  attrs.depth = config.attributes.depth > 0;
  attrs.stencil = config.attributes.stencil > 0;
  attrs.antialias = EM_FALSE;
  attrs.premultipliedAlpha = EM_TRUE;
  attrs.majorVersion = 1;
  attrs.minorVersion = 0;
  // The renderer draws with WebGL 1 alone: enabling every extension the browser has (the
  // default) costs the start tens of milliseconds on a slow phone. One that is needed is
  // enabled by name (emscripten_webgl_enable_extension).
  attrs.enableExtensionsByDefault = EM_FALSE;
  context_ = emscripten_webgl_create_context(kCanvas, &attrs);
  if (context_ <= 0) {
    logWrite(kLogError, kTag, "no WebGL context (error %d)", int(context_));
    web_start_failed("webgl", "no WebGL context");
    context_ = 0;
    return false;
  }
  emscripten_webgl_make_context_current(context_);
  if (!renderer_.init()) {
    close();
    return false;
  }
  if (web_reference_one_texture()) {
    logWrite(kLogInfo, kTag, "reference drawing: every picture from one texture");
    renderer_.setOneTexture(true);
  }
  SceneManager::instance().textureCache().setEvictUnused(true);
  design_ = config.design;

  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
  // A press that began on the canvas is followed wherever the mouse goes.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
  emscripten_set_webglcontextlost_callback(kCanvas, this, EM_TRUE, onContextLost);
  emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_TRUE, onContextRestored);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onResize);
  web_watch_canvas();

  gRunning = this;
  audio_ = web_audio_init() != 0;
  if (!audio_) logWrite(kLogInfo, kTag, "Web Audio not available: the game is silent");
  canvasPixels(width_, height_);
  return true;
}

void WebPlatformImpl::close() {
  pending_ = nullptr;
  if (gRunning == this) gRunning = nullptr;
  if (!context_) return;
  emscripten_html5_remove_all_event_listeners();
  emscripten_webgl_make_context_current(context_);
  renderer_.shutdown();
  emscripten_webgl_destroy_context(context_);
  context_ = 0;
}

Letterbox WebPlatformImpl::letterbox() const {
  return Letterbox::fit(stageDesignSize(design_), width_, height_);
}

bool WebPlatformImpl::isDown(int id) const {
  return std::find(down_.begin(), down_.begin() + long(downCount_), id) !=
         down_.begin() + long(downCount_);
}

void WebPlatformImpl::setDown(int id, bool down) {
  auto end = down_.begin() + long(downCount_);
  auto it = std::find(down_.begin(), end, id);
  if (down && it == end && downCount_ < down_.size()) down_[downCount_++] = id;
  if (!down && it != end) {
    *it = down_[downCount_ - 1];
    --downCount_;
  }
}

void WebPlatformImpl::push(InputEvent::Type type, int id, Vec2 at) {
  InputEvent e;
  e.type = type;
  e.touchId = id;
  e.location = at;
  queue_.push(e);
  wakeFrames();
}

void WebPlatformImpl::runFrames(Frame frame) {
  pace_ = Pace::Display;
  running_ = true;
  emscripten_set_main_loop(frame, 0, 0);
}

void WebPlatformImpl::endFrames() {
  pace_ = Pace::Ended;
  emscripten_cancel_main_loop();
}

void WebPlatformImpl::setPace(Pace pace) {
  if (pace == pace_ || pace_ == Pace::Ended) return;
  const Pace was = pace_;
  pace_ = pace;
  if (pace == Pace::Asleep) {
    // No frame is asked for at all: the page costs what a blank one does until an event.
    emscripten_pause_main_loop();
    return;
  }
  if (pace == Pace::Timer)
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 1000 / 60);
  else
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
  if (was == Pace::Asleep) {
    woken_ = true;
    emscripten_resume_main_loop();
  }
}

// Two frames left out in a row before the timer: a single still frame among moving ones is
// common (an animation between two pictures) and not worth the switch.
constexpr int kStillBeforeTimer = 2;

void WebPlatformImpl::paceNextFrame(bool skipped, bool quiet) {
  stillFrames_ = skipped ? stillFrames_ + 1 : 0;
  if (stillFrames_ < kStillBeforeTimer)
    setPace(Pace::Display);
  else
    setPace(quiet && queue_.empty() && !pending_ ? Pace::Asleep : Pace::Timer);
}

void WebPlatformImpl::preparePicture(const std::string& path, int density, bool drawAhead) {
  if (!context_ || contextLost_ || running_) return;
  TextureCache& cache = SceneManager::instance().textureCache();
  // The app lays its design size on the view only as it launches, so the scene manager
  // could not choose the density yet: the page's choice is the same rule's (web_density_for).
  cache.setDensity(density);
  Ref<Texture> picture = cache.addImage(path);
  if (!picture->isPlaceholder()) renderer_.prepare(*picture, drawAhead);
}

void WebPlatformImpl::wakeFrames() {
  stillFrames_ = 0;
  setPace(Pace::Display);
}

EM_BOOL WebPlatformImpl::onResize(int, const EmscriptenUiEvent*, void* self) {
  // The canvas's size is read at each frame; a frame is all a resize needs.
  static_cast<WebPlatformImpl*>(self)->wakeFrames();
  return EM_FALSE;
}

EM_BOOL WebPlatformImpl::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto& p = *static_cast<WebPlatformImpl*>(self);
  const double dpr = web_device_pixel_ratio();
  const Letterbox box = p.letterbox();
  using Type = InputEvent::Type;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const float px = float(t.targetX * dpr), py = float(t.targetY * dpr);
    const int id = int(t.identifier);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        if (!p.running_ || !box.contains(px, py)) break;
        p.setDown(id, true);
        p.push(Type::TouchDown, id, box.toDesign(px, py));
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        if (p.isDown(id)) p.push(Type::TouchMove, id, box.toDesign(px, py));
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
      case EMSCRIPTEN_EVENT_TOUCHCANCEL:
        if (!p.isDown(id)) break;
        p.setDown(id, false);
        p.push(type == EMSCRIPTEN_EVENT_TOUCHEND ? Type::TouchUp : Type::TouchCancel, id,
               box.toDesign(px, py));
        break;
      default:
        break;
    }
  }
  // Handled here: the browser neither scrolls, zooms nor makes mouse events of it.
  return EM_TRUE;
}

EM_BOOL WebPlatformImpl::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto& p = *static_cast<WebPlatformImpl*>(self);
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && !p.mouseDown_) return EM_FALSE;
  const double dpr = web_device_pixel_ratio();
  // The mouse is followed over the whole window, so its place is the viewport's; the canvas
  // keeps to a phone's safe area, which need not start at the viewport's corner.
  double left = 0, top = 0;
  web_canvas_origin(&left, &top);
  const float px = float((e->clientX - left) * dpr), py = float((e->clientY - top) * dpr);
  const Letterbox box = p.letterbox();
  using Type = InputEvent::Type;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (!p.running_ || !box.contains(px, py)) return EM_FALSE;
      p.mouseDown_ = true;
      p.push(Type::TouchDown, 0, box.toDesign(px, py));
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      p.push(Type::TouchMove, 0, box.toDesign(px, py));
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (!p.mouseDown_) return EM_FALSE;
      p.mouseDown_ = false;
      p.push(Type::TouchUp, 0, box.toDesign(px, py));
      return EM_TRUE;
    default:
      return EM_FALSE;
  }
}

EM_BOOL WebPlatformImpl::onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
  // Android reports its back key when it is let go of; Escape does the same here. The
  // browser's own back button and gesture come through the page's history (WebMain).
  auto& p = *static_cast<WebPlatformImpl*>(self);
  if (!p.running_ || std::strcmp(e->key, "Escape") != 0) return EM_FALSE;
  p.push(InputEvent::Type::Back, 0, {});
  return EM_TRUE;
}

EM_BOOL WebPlatformImpl::onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  auto& p = *static_cast<WebPlatformImpl*>(self);
  const bool hidden = e->hidden != 0;
  if (hidden == p.hidden_) return EM_TRUE;
  p.hidden_ = hidden;
  using Type = InputEvent::Type;
  if (hidden) {
    // Fingers cannot stay on a screen that went away: they are lifted first.
    for (size_t i = 0; i < p.downCount_; ++i) p.push(Type::TouchCancel, p.down_[i], {});
    p.downCount_ = 0;
    if (p.mouseDown_) p.push(Type::TouchCancel, 0, {});
    p.mouseDown_ = false;
  }
  p.push(hidden ? Type::Background : Type::Foreground, 0, {});
  // A browser may let go of a hidden page's canvas: it is drawn again when shown.
  if (!hidden) ++p.losses_;
  web_audio_set_hidden(hidden);
  // A timer would still call a hidden page back; the display's callback does not.
  p.wakeFrames();
  if (p.wake_) p.wake_();
  return EM_TRUE;
}

// Handled (the default prevented), so that the browser restores the context.
EM_BOOL WebPlatformImpl::onContextLost(int, const void*, void* self) {
  static_cast<WebPlatformImpl*>(self)->contextLost_ = true;
  return EM_TRUE;
}

// Every GPU object went with the old context: the renderer is made anew, its pictures are
// uploaded again from their files, and the frame is drawn whatever it shows.
EM_BOOL WebPlatformImpl::onContextRestored(int, const void*, void* self) {
  auto& p = *static_cast<WebPlatformImpl*>(self);
  emscripten_webgl_make_context_current(p.context_);
  p.renderer_.forgetContext();
  p.contextLost_ = !p.renderer_.init();
  ++p.losses_;
  p.wakeFrames();
  return EM_TRUE;
}

bool WebPlatformImpl::pollEvent(InputEvent& event) {
  if (queue_.empty()) return false;
  // Until every file of the game is in, input waits: a screen that a touch would open may
  // need pictures that are still on their way, and the game has no way to wait for them.
  const bool waiting = web_files_pending() > 0;
  if (waiting != waitingShown_) {
    waitingShown_ = waiting;
    web_waiting_for_files(waiting);
  }
  // The page going away or coming back is heard at once all the same.
  if (waiting) return queue_.popLifecycle(event);
  return queue_.pop(event);
}

void WebPlatformImpl::present(const DrawList& frame) {
  if (context_) pending_ = &frame;
}

FrameStage WebPlatformImpl::stage() {
  FrameStage s;
  if (!context_) return s;
  canvasPixels(s.width, s.height);
  s.losses = losses_;
  return s;
}

void WebPlatformImpl::flush() {
  if (!context_ || !pending_ || contextLost_) return;
  const DrawList& frame = *pending_;
  pending_ = nullptr;
  canvasPixels(width_, height_);
  const Size design = stageDesignSize(design_);
  renderer_.begin(design, width_, height_);
  renderer_.add(frame);
  if (JavaBridge::adVisible()) renderer_.add(banner_.strip(design));
  renderer_.end();
}

bool WebPlatformImpl::screenshot(const std::string& pngPath) {
  // A page cannot write files; the browser's own screenshot takes what the canvas shows.
  logWrite(kLogWarn, kTag, "screenshot %s: not supported on this platform", pngPath.c_str());
  return false;
}

void WebPlatformImpl::playMusic(const SoundData& sound, bool loop) {
  if (!audio_) return;
  web_audio_play_music(sound.path.c_str(), sound.bytes.data(), int(sound.bytes.size()), loop);
}

void WebPlatformImpl::playEffect(const SoundData& sound, bool loop, float pitch, float pan,
                                 float gain) {
  if (!audio_) return;
  web_audio_play_effect(sound.path.c_str(), sound.bytes.data(), int(sound.bytes.size()), loop,
                        pitch, pan, gain);
}

void WebPlatformImpl::vibrate(float seconds) {
  const int ms = int(std::lround(std::clamp(seconds, 0.0f, 60.0f) * 1000.0f));
  if (!web_vibrate(ms) && !noVibrationSaid_) {
    noVibrationSaid_ = true;
    logWrite(kLogInfo, kTag, "vibration not available in this browser (said once)");
  }
}

}  // namespace

WebPlatform* WebPlatform::running() {
  return gRunning;
}

}  // namespace engine

// What the page's own watchers (web_watch_canvas) call when the canvas may have changed.
extern "C" EMSCRIPTEN_KEEPALIVE void web_wake() {
  if (engine::WebPlatform* p = engine::WebPlatform::running()) p->wakeFrames();
}

namespace engine {

std::unique_ptr<WebPlatform> createWebPlatform() {
  return std::make_unique<WebPlatformImpl>();
}

}  // namespace engine
