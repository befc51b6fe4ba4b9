/*
 * Shapes and moves an SDL window by calling Xlib directly on the display and window handles SDL
 * reports. Both operations return false when the window is not an X11 one, and flush their
 * requests without waiting for the server, so true means sent rather than carried out.
 */
#include "platform/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace platform {

namespace {

bool x11Of(SDL_Window* window, Display*& display, Window& xwin) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwin = info.info.x11.window;
  return display && xwin;
}

}  // namespace

bool applyX11Shape(SDL_Window* window, const std::vector<ShapeRect>& rects) {
  Display* display = nullptr;
  Window xwin = 0;
  if (!x11Of(window, display, xwin)) return false;
  int event = 0, error = 0;
  if (!XShapeQueryExtension(display, &event, &error)) return false;
  std::vector<XRectangle> xr;
  xr.reserve(rects.size());
  for (const ShapeRect& r : rects)
    xr.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.w),
                  static_cast<unsigned short>(r.h)});
  // The bounding shape limits what is visible and the input shape what takes the mouse, so both
  // get the same rectangles. ShapeSet replaces the earlier shape, and an empty list leaves an
  // empty region.
  for (int kind : {ShapeBounding, ShapeInput})
    XShapeCombineRectangles(display, xwin, kind, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet,
                            Unsorted);
  XFlush(display);
  return true;
}

bool moveX11Window(SDL_Window* window, int x, int y) {
  Display* display = nullptr;
  Window xwin = 0;
  if (!x11Of(window, display, xwin)) return false;
  XMoveWindow(display, xwin, x, y);
  XFlush(display);
  return true;
}

}  // namespace platform
