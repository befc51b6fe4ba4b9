/*
 * Reaches past SDL to the X server: an SDL window is turned into its Xlib display and window id,
 * and requests then go out over SDL's own connection, flushed at once because Xlib would otherwise
 * hold them in its buffer. The event readers unpack the raw X event that SDL wraps in an
 * SDL_SYSWMEVENT, which SDL delivers only once that event type is enabled. The questions about the
 * dpi and the visual open and close a connection of their own, so they need no SDL window.
 */
#include "platform/window/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <cstring>
#include <string>

namespace platform {

namespace {

// The display stays SDL's: callers use it but must not close it. SDL needs the version filled in
// before the call, as it tells which layout of the struct the caller was built with.
bool x11Of(SDL_Window* window, Display*& display, Window& xwin) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwin = info.info.x11.window;
  return display && xwin;
}

XErrorHandler previousErrorHandler = nullptr;

int filterX11Errors(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

}  // namespace

// Installing twice would make the filter its own previous handler, and the next error it passes on
// would recurse without end.
void tolerateStaleX11Wakeups() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  previousErrorHandler = XSetErrorHandler(filterX11Errors);
}

std::string xftDpiOf(const char* resources) {
  if (!resources || !*resources) return {};
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  if (!db) return {};
  std::string value;
  char* type = nullptr;
  XrmValue v{};
  // The value points into the database, so it is copied before that is destroyed. Its size counts
  // the closing null byte: for "Xft.dpi: 96" it is 3, and strnlen cuts the copy to the two
  // characters of 96.
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &v) && v.addr)
    value.assign(v.addr, strnlen(v.addr, v.size));
  XrmDestroyDatabase(db);
  return value;
}

std::string x11XftDpi() {
  // Xlib reads the property while it opens the display: no round trip more.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  std::string value = xftDpiOf(XResourceManagerString(display));
  XCloseDisplay(display);
  return value;
}

unsigned long x11CompositedVisual() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  const int screen = DefaultScreen(display);
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  unsigned long id = 0;
  XVisualInfo want{};
  want.screen = screen;
  want.depth = 32;
  want.c_class = TrueColor;
  int count = 0;
  if (XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None)
    if (XVisualInfo* found = XGetVisualInfo(
            display, VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &count)) {
      // The first visual with these masks wins. They fill the low 24 of the 32 bits, which leaves
      // the top 8 for alpha. The id is the server's, so it stays good on other connections after
      // this one closes.
      for (int i = 0; i < count && id == 0; ++i)
        if (found[i].red_mask == 0xFF0000 && found[i].green_mask == 0xFF00 &&
            found[i].blue_mask == 0xFF)
          id = found[i].visualid;
      XFree(found);
    }
  XCloseDisplay(display);
  return id;
}

bool applyX11Shape(SDL_Window* window, const std::vector<ShapeRect>& rects) {
  Display* display = nullptr;
  Window xwin = 0;
  if (!x11Of(window, display, xwin)) return false;
  int event = 0, error = 0;
  if (!XShapeQueryExtension(display, &event, &error)) return false;
  std::vector<XRectangle> xr;
  xr.reserve(rects.size());
  for (const ShapeRect& r : rects)
    xr.push_back({static_cast<short>(r.x), static_cast<short>(r.y),
                  static_cast<unsigned short>(r.w), static_cast<unsigned short>(r.h)});
  // An empty list is a shape too: with ShapeSet it leaves the window nothing to show and nothing
  // to click. Unsorted promises the server no order among the rectangles.
  for (int kind : {ShapeBounding, ShapeInput})
    XShapeCombineRectangles(display, xwin, kind, 0, 0, xr.data(), static_cast<int>(xr.size()),
                            ShapeSet, Unsorted);
  XFlush(display);
  return true;
}

bool markX11Dialog(SDL_Window* window, SDL_Window* parent) {
  Display* display = nullptr;
  Window xwin = 0;
  if (!x11Of(window, display, xwin)) return false;
  Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  // Xlib reads a property of format 32 as an array of longs, also where a long has 64 bits; an
  // Atom is an unsigned long, so its address fits as it is.
  XChangeProperty(display, xwin, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dialog), 1);
  Display* parentDisplay = nullptr;
  Window parentWin = 0;
  // Without a usable parent only the hint is left out, and the result is still true. Window ids
  // mean something on one server only, hence the comparison of the displays.
  if (x11Of(parent, parentDisplay, parentWin) && parentDisplay == display)
    XSetTransientForHint(display, xwin, parentWin);
  XFlush(display);
  return true;
}

// The window must be unmapped on entry: the server sends no new MapNotify for one that is mapped
// already, and the loop could then run its full 5000 ms.
bool mapX11Window(SDL_Window* window) {
  Display* display = nullptr;
  Window xwin = 0;
  if (!x11Of(window, display, xwin)) return false;
  auto isMapped = [](Display*, XEvent* e, XPointer arg) -> Bool {
    return e->type == MapNotify && e->xmap.window == *reinterpret_cast<const Window*>(arg);
  };
  constexpr Uint64 kAskAgainMs = 300, kGiveUpMs = 5000;
  const Uint64 start = SDL_GetTicks64();
  Uint64 asked = 0;
  for (Uint64 now = start; now - start < kGiveUpMs; now = SDL_GetTicks64()) {
    if (asked == 0 || now - asked >= kAskAgainMs) {
      XMapRaised(display, xwin);
      XFlush(display);
      asked = now;
    }
    XEvent e;
    if (XCheckIfEvent(display, &e, isMapped, reinterpret_cast<XPointer>(&xwin))) {
      XPutBackEvent(display, &e);
      return true;
    }
    // Sleeps until the connection has data or 50 ms pass; the loop looks again either way, so
    // poll's result does not matter.
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, 50);
  }
  return false;
}

bool moveX11Window(SDL_Window* window, int x, int y) {
  Display* display = nullptr;
  Window xwin = 0;
  if (!x11Of(window, display, xwin)) return false;
  XMoveWindow(display, xwin, x, y);
  XFlush(display);
  return true;
}

// The outputs are written only when the result is true. X reports wheel steps as buttons 4 and up,
// and these pass too.
bool x11ButtonPosition(const SDL_Event& event, SDL_Window* window, int& x, int& y, int& rootX,
                       int& rootY) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& xe = event.syswm.msg->msg.x11.event;
  if (xe.type != ButtonPress && xe.type != ButtonRelease) return false;
  Display* display = nullptr;
  Window xwin = 0;
  if (!x11Of(window, display, xwin) || xe.xbutton.window != xwin) return false;
  x = xe.xbutton.x;
  y = xe.xbutton.y;
  rootX = xe.xbutton.x_root;
  rootY = xe.xbutton.y_root;
  return true;
}

bool x11MotionPosition(const SDL_Event& event, SDL_Window* window, int& x, int& y) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& xe = event.syswm.msg->msg.x11.event;
  if (xe.type != MotionNotify) return false;
  Display* display = nullptr;
  Window xwin = 0;
  if (!x11Of(window, display, xwin) || xe.xmotion.window != xwin) return false;
  x = xe.xmotion.x;
  y = xe.xmotion.y;
  return true;
}

XEventKind x11EventKind(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return XEventKind::Other;
  switch (event.syswm.msg->msg.x11.event.type) {
    case MotionNotify:
      return XEventKind::Motion;
    case ButtonPress:
      return XEventKind::Press;
    case ButtonRelease:
      return XEventKind::Release;
    default:
      return XEventKind::Other;
  }
}

// Takes the event of any window, since screen coordinates mean the same whichever window reported
// them.
bool x11PointerEvent(const SDL_Event& event, int& x, int& y, bool& leftDown) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& xe = event.syswm.msg->msg.x11.event;
  switch (xe.type) {
    case MotionNotify:
      x = xe.xmotion.x_root;
      y = xe.xmotion.y_root;
      leftDown = (xe.xmotion.state & Button1Mask) != 0;
      return true;
    // At a left press Button1Mask is still clear and at its release still set, so there the event
    // type decides. For another button the mask holds: a right release while the left is held
    // gives true.
    case ButtonPress:
    case ButtonRelease:
      x = xe.xbutton.x_root;
      y = xe.xbutton.y_root;
      // The state is the one before the event.
      leftDown = xe.xbutton.button == Button1 ? xe.type == ButtonPress
                                              : (xe.xbutton.state & Button1Mask) != 0;
      return true;
    default:
      return false;
  }
}

bool x11PointerPosition(SDL_Window* window, int& x, int& y) {
  Display* display = nullptr;
  Window xwin = 0;
  if (!x11Of(window, display, xwin)) return false;
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  // Waits for the server's reply. False means the pointer is on another screen of the display; x
  // and y may have been written even then.
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask))
    return false;
  return true;
}

}  // namespace platform
