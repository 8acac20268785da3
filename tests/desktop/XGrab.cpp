#include "tests/desktop/XGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace desktop_test {

namespace {
// A window can go between being listed and being asked about (an app that is starting makes
// and drops windows of its own): the request fails and the window is passed over, where
// Xlib's own handler would end the test.
int passOver(Display*, XErrorEvent*) {
  return 0;
}

// One connection for the whole run. Connections made and dropped at every poll crowd the
// server's door, and an app starting meanwhile may find it shut: SDL then draws offscreen,
// with no window to find.
Display* display() {
  static Display* const d = [] {
    XSetErrorHandler(passOver);
    return XOpenDisplay(nullptr);
  }();
  return d;
}

// The first viewable window in the tree under w with this WM_CLASS name, or 0.
Window findUnder(Display* d, Window w, const std::string& name) {
  XWindowAttributes attrs;
  XClassHint hint{};
  if (XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable &&
      XGetClassHint(d, w, &hint)) {
    const bool match = hint.res_name && name == hint.res_name;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (match) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = findUnder(d, children[i], name);
  if (children) XFree(children);
  return found;
}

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

unsigned long findWindow(const std::string& className) {
  Display* d = display();
  return d ? findUnder(d, DefaultRootWindow(d), className) : 0;
}

bool grabWindow(unsigned long id, Image& out) {
  // A window that went, or is not (yet) viewable, is a failed grab rather than the end.
  Display* d = display();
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
  return ok;
}

bool refocusWindow(unsigned long id) {
  Display* d = display();
  if (!d) return false;
  // The root window, not PointerRoot: the focus moving back from an ancestor is what the
  // window sees as a real focus change.
  XSetInputFocus(d, DefaultRootWindow(d), RevertToNone, CurrentTime);
  XSetInputFocus(d, Window(id), RevertToNone, CurrentTime);
  XSync(d, False);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return focus == Window(id);
}

}  // namespace desktop_test
