#include "tests/desktop/XGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace desktop_test {

namespace {
// The shift that brings a channel's mask down to its lowest bit.
int shiftOf(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
}  // namespace

bool grabWindow(unsigned long id, Image& out) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XWindowAttributes attrs;
  bool ok = false;
  if (XGetWindowAttributes(d, Window(id), &attrs)) {
    XImage* img = XGetImage(d, Window(id), 0, 0, unsigned(attrs.width), unsigned(attrs.height),
                            AllPlanes, ZPixmap);
    if (img) {
      const int rs = shiftOf(img->red_mask), gs = shiftOf(img->green_mask),
                bs = shiftOf(img->blue_mask);
      out.width = attrs.width;
      out.height = attrs.height;
      out.px.resize(size_t(out.width) * size_t(out.height) * 4);
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
          const unsigned long p = XGetPixel(img, x, y);
          uint8_t* o = &out.px[(size_t(y) * size_t(out.width) + size_t(x)) * 4];
          o[0] = uint8_t((p & img->red_mask) >> rs);
          o[1] = uint8_t((p & img->green_mask) >> gs);
          o[2] = uint8_t((p & img->blue_mask) >> bs);
          o[3] = 255;
        }
      XDestroyImage(img);
      ok = true;
    }
  }
  XCloseDisplay(d);
  return ok;
}

bool refocusWindow(unsigned long id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  // The root window, not PointerRoot: the focus moving back from an ancestor is what the
  // window sees as a real focus change.
  XSetInputFocus(d, DefaultRootWindow(d), RevertToNone, CurrentTime);
  XSetInputFocus(d, Window(id), RevertToNone, CurrentTime);
  XSync(d, False);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  XCloseDisplay(d);
  return focus == Window(id);
}

}  // namespace desktop_test
