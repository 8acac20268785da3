#include "engine/platform/desktop/DesktopPlatform.h"

#include <GLES2/gl2.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/JavaBridge.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Stage.h"
#include "engine/platform/desktop/DesktopPlatformImpl.h"

namespace engine {
namespace desktop {
namespace {

// With ENGINE_FIRST_FRAME_STAMP set, the first frame handed to the window system is marked
// by one line on standard error with the wall clock, so that start-up can be measured from
// outside the process (bench/desktop_figures.sh). The GL work is finished first, so the
// stamp is not earlier than the pixels.
void stampFirstFrame() {
  if (!std::getenv("ENGINE_FIRST_FRAME_STAMP")) return;
  glFinish();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "first-frame-stamp %lld.%09ld\n", static_cast<long long>(now.tv_sec),
               now.tv_nsec);
}

// SDL's drivers that show nothing. Where no display answers, SDL falls back to one of them
// rather than failing, and the game would then run unseen and end as if it had been played.
bool showsNothing(const char* driver) {
  for (const char* name : {"offscreen", "dummy", "evdev"})
    if (SDL_strcasecmp(driver, name) == 0) return true;
  return false;
}

// Whether SDL_VIDEODRIVER (a comma-separated list, as SDL reads it) names the driver.
bool askedFor(const char* driver) {
  const char* list = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!list) return false;
  const size_t length = std::strlen(driver);
  for (const char* at = list; *at;) {
    const char* end = std::strchr(at, ',');
    const size_t n = end ? size_t(end - at) : std::strlen(at);
    if (n == length && SDL_strncasecmp(at, driver, n) == 0) return true;
    if (!end) break;
    at = end + 1;
  }
  return false;
}

// Which display was looked for, for the line that says none could be reached.
std::string displaySought() {
  if (const char* x = std::getenv("DISPLAY"); x && *x)
    return std::string("the X display ") + x + " could not be opened";
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w)
    return std::string("the Wayland display ") + w + " could not be opened";
  return "DISPLAY is not set";
}

}  // namespace

bool DesktopPlatform::open(const PlatformConfig& config) {
  if (window_) return true;
  SDL_SetMainReady();
  // A press that gives the window the focus is a touch like any other. SDL would drop a
  // press it reads within a few milliseconds of reading the focus, which on a busy machine
  // (or while the first frame is drawn) is a tap made well after the window came up.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    logWrite(kLogError, kTag, "no display (%s)", SDL_GetError());
    return false;
  }
  sdlStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (showsNothing(driver) && !askedFor(driver))) {
    logWrite(kLogError, kTag,
             "no display could be reached (%s), so the window cannot be shown; "
             "SDL_VIDEODRIVER=offscreen runs the game without one",
             displaySought().c_str());
    close();
    return false;
  }
  const ContextAttributes& a = config.attributes;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  // Until the app has set its design resolution the view only knows the device's screen.
  // The window starts as the app's design of that screen would be under the fixed-width rule,
  // which is what the app asks for, so that it seldom has to change size at the first frame
  // (where the design size is known for sure).
  screen_ = Size(float(std::max(config.screenWidth, 1)), float(std::max(config.screenHeight, 1)));
  design_ = config.design;
  const Size shape = design_.width > 0 ? fixedWidthDesignSize(screen_, design_.width) : screen_;
  window_ = SDL_CreateWindow(
      config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(shape.width),
      int(shape.height),
      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    logWrite(kLogError, kTag, "no window (%s)", SDL_GetError());
    close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    logWrite(kLogError, kTag, "no OpenGL ES 2 context (%s)", SDL_GetError());
    close();
    return false;
  }
  // The host paces the frames; vsync only keeps them from tearing where a monitor has it.
  if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
  if (!renderer_.init()) {
    close();
    return false;
  }
  // Every picture drawn here has a GPU copy besides the cache's: a screen's pictures go
  // when the screen is left, and are decoded again if it comes back.
  SceneManager::instance().textureCache().setEvictUnused(true);
  fitWindowTo(shape);
  reportDrawable();

  audio_.open();
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    logWrite(kLogInfo, kTag, "no game controller support (%s): vibration is a log line only",
             SDL_GetError());
  return true;
}

void DesktopPlatform::close() {
  if (peakDensity_ > 0)
    logWrite(kLogInfo, kTag, "pictures at %dx took at most %.1f MiB at once", peakDensity_,
             double(peakPictureBytes_) / (1024.0 * 1024.0));
  peakDensity_ = 0;
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
  controllers_.clear();
  audio_.close();
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    renderer_.shutdown();
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_Quit();
  sdlStarted_ = false;
  shown_ = false;
}

// A monitor with room for the device's screen shows it pixel for pixel (in the design's
// shape), and so at the density the screen asks for. Otherwise the window is the design size,
// scaled down to fit the monitor's usable area where even that is too big.
void DesktopPlatform::fitWindowTo(Size design) {
  sizedFor_ = design;
  // Shrunk a little more than the bare fit, so the title bar stays on the screen too.
  constexpr double kMargin = 0.95;
  const double toScreen = design.width > 0 ? screen_.width / double(design.width) : 1;
  Size want = design;
  double scale = 1;
  SDL_Rect usable;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const double w = usable.w * kMargin, h = usable.h * kMargin;
    if (toScreen > 1 && design.width * toScreen <= w && design.height * toScreen <= h)
      want = Size(float(design.width * toScreen), float(design.height * toScreen));
    const double fit = std::min(usable.w / double(want.width), usable.h / double(want.height));
    if (fit < 1) scale = fit * kMargin;
  }
  const int w = std::max(1, int(want.width * scale)), h = std::max(1, int(want.height * scale));
  SDL_SetWindowSize(window_, w, h);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

// The drawable, not the window: on a high-density monitor it has more pixels than the
// window has points, and the pictures' density follows the pixels.
void DesktopPlatform::reportDrawable() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  SceneManager::instance().setScreenPixels(Size(float(w), float(h)));
}

Letterbox DesktopPlatform::windowLetterbox() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return Letterbox::fit(stageDesignSize(design_), w, h);
}

void DesktopPlatform::present(const DrawList& frame) {
  if (!window_) return;
  const Size design = stageDesignSize(design_);
  if (!shown_) {
    // The app has set its design resolution by its first frame: the window takes its size.
    if (!(design == sizedFor_)) fitWindowTo(design);
    SDL_ShowWindow(window_);
    shown_ = true;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  SceneManager::instance().setScreenPixels(Size(float(w), float(h)));
  renderer_.begin(design, w, h);
  renderer_.add(frame);
  if (JavaBridge::adVisible()) renderer_.add(banner_.strip(design));
  renderer_.end();
  TextureCache& pictures = SceneManager::instance().textureCache();
  if (const size_t bytes = pictures.residentBytes(); bytes > peakPictureBytes_) {
    peakPictureBytes_ = bytes;
    peakDensity_ = pictures.density();
  }
  SDL_GL_SwapWindow(window_);
  if (!firstFrameStamped_) {
    firstFrameStamped_ = true;
    stampFirstFrame();
  }
}

FrameStage DesktopPlatform::stage() {
  FrameStage s;
  if (!window_) return s;
  SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
  s.losses = losses_;
  return s;
}

void DesktopPlatform::waitForInput(double seconds) {
  if (!window_) return Platform::waitForInput(seconds);
  // Whole milliseconds, rounded up: waking before the frame is due would only wait again.
  const int ms = int(std::ceil(seconds * 1000.0));
  if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

double DesktopPlatform::now() {
  static const double frequency = double(SDL_GetPerformanceFrequency());
  return double(SDL_GetPerformanceCounter()) / frequency;
}

bool DesktopPlatform::screenshot(const std::string& pngPath) {
  if (!window_) {
    logWrite(kLogError, kTag, "screenshot %s: no window", pngPath.c_str());
    return false;
  }
  // The swap left the back buffer undefined: the frame is drawn into it once more.
  renderer_.redraw();
  const int w = renderer_.drawableWidth(), h = renderer_.drawableHeight();
  if (w <= 0 || h <= 0) {
    logWrite(kLogError, kTag, "screenshot %s: nothing drawn yet", pngPath.c_str());
    return false;
  }
  const size_t row = size_t(w) * 4;
  std::vector<uint8_t> pixels(row * size_t(h));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom-up; a PNG's top-down. What a window shows is opaque.
  std::vector<uint8_t> png(pixels.size());
  for (int y = 0; y < h; ++y) {
    const uint8_t* from = &pixels[size_t(h - 1 - y) * row];
    uint8_t* to = &png[size_t(y) * row];
    std::memcpy(to, from, row);
    for (size_t x = 3; x < row; x += 4) to[x] = 255;
  }
  if (!stbi_write_png(pngPath.c_str(), w, h, 4, png.data(), int(row))) {
    logWrite(kLogError, kTag, "screenshot %s: cannot be written", pngPath.c_str());
    return false;
  }
  logWrite(kLogInfo, kTag, "screenshot %s (%dx%d)", pngPath.c_str(), w, h);
  return true;
}

}  // namespace desktop

std::unique_ptr<Platform> createDesktopPlatform() {
  return std::make_unique<desktop::DesktopPlatform>();
}

}  // namespace engine
