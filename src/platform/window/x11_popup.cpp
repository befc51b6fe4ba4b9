/*
 * Shows a picture in a bare X window over SDL's own display connection. show() checks the picture
 * against pixelFormat(), copies its pixels, creates and maps the window and paints it once; after
 * that handle() repaints from the copy on exposure, so the caller's surface is not needed again.
 * The destructor frees the X resources on that same connection, so the popup must go before SDL
 * closes it.
 */
#include "platform/window/x11_popup.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <vector>

namespace platform {

// The XImage points straight into pixels, so the vector must not be resized once the image exists.
// The struct lives on the heap, which keeps its address when show() hands it to the popup.
struct X11Popup::Parts {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  XImage* image = nullptr;

  void paint() {
    if (image) XPutImage(display, window, gc, image, 0, 0, 0, 0, w, h);
    // Requests wait in Xlib's buffer until something flushes it; without this the picture could
    // appear late.
    XFlush(display);
  }
};

namespace {

Display* displayOf(SDL_Window* owner) {
  if (!owner) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(owner, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// Depth alone does not tell the storage size: pixels of depth 24 may take 24 or 32 bits. The
// result is 0 when the server lists no such depth.
int bitsPerPixel(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats) XFree(formats);
  return bits;
}

}  // namespace

std::uint32_t X11Popup::pixelFormat(SDL_Window* owner) {
  Display* display = displayOf(owner);
  if (!display) return SDL_PIXELFORMAT_UNKNOWN;
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  if (!visual || visual->c_class != TrueColor ||
      bitsPerPixel(display, DefaultDepth(display, screen)) != 32)
    return SDL_PIXELFORMAT_UNKNOWN;
  // The alpha mask is 0, so the format found is one without alpha.
  return SDL_MasksToPixelFormatEnum(32, static_cast<Uint32>(visual->red_mask),
                                    static_cast<Uint32>(visual->green_mask),
                                    static_cast<Uint32>(visual->blue_mask), 0);
}

std::unique_ptr<X11Popup> X11Popup::show(SDL_Window* owner, int x, int y, SDL_Surface* picture) {
  Display* display = displayOf(owner);
  // The pixels are copied unconverted, so a picture in another format is refused. An unknown
  // display format fails here too, unless the picture's own format is unknown.
  if (!display || !picture || picture->w <= 0 || picture->h <= 0 ||
      picture->format->format != pixelFormat(owner))
    return nullptr;
  auto parts = std::make_unique<Parts>();
  Parts& p = *parts;
  p.display = display;
  p.w = picture->w;
  p.h = picture->h;
  p.pixels.resize(static_cast<std::size_t>(p.w) * p.h);
  // Rows are copied one by one because the surface's pitch may exceed w * 4, while the image made
  // below expects rows without padding.
  for (int row = 0; row < p.h; ++row)
    SDL_memcpy(&p.pixels[static_cast<std::size_t>(row) * p.w],
               static_cast<const char*>(picture->pixels) + row * picture->pitch,
               static_cast<std::size_t>(p.w) * 4);

  const int screen = DefaultScreen(display);
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  attrs.save_under = True;
  attrs.event_mask = ExposureMask;
  // With no background the server does not clear the window before the picture is drawn, which
  // avoids a flash of plain colour.
  attrs.background_pixmap = None;
  attrs.border_pixel = 0;
  p.window = XCreateWindow(
      display, RootWindow(display, screen), x, y, static_cast<unsigned>(p.w),
      static_cast<unsigned>(p.h), 0, DefaultDepth(display, screen), InputOutput,
      DefaultVisual(display, screen),
      CWOverrideRedirect | CWSaveUnder | CWEventMask | CWBackPixmap | CWBorderPixel, &attrs);
  if (!p.window) return nullptr;
  // What it is, for compositors and tools; and it takes no input at all.
  Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  Atom tooltip = XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
  XChangeProperty(display, p.window, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&tooltip), 1);
  XStoreName(display, p.window, "Tiberlund tooltip");
  int event = 0, error = 0;
  // An input shape set from zero rectangles is empty, so pointer events go to whatever lies
  // beneath.
  if (XShapeQueryExtension(display, &event, &error))
    XShapeCombineRectangles(display, p.window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  p.gc = XCreateGC(display, p.window, 0, nullptr);
  p.image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                         ZPixmap, 0, reinterpret_cast<char*>(p.pixels.data()),
                         static_cast<unsigned>(p.w), static_cast<unsigned>(p.h), 32, p.w * 4);
  // The copied pixels are in this machine's byte order, whereas XCreateImage assumes the server's.
  // Stating the real order lets XPutImage swap bytes when the two differ.
  if (p.image) p.image->byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  XMapRaised(display, p.window);
  // No window manager holds back the mapping of an override-redirect window, so the server maps it
  // before it handles this drawing.
  p.paint();
  return std::unique_ptr<X11Popup>(new X11Popup(std::move(parts)));
}

X11Popup::X11Popup(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

X11Popup::~X11Popup() {
  Parts& p = *parts_;
  if (p.image) {
    p.image->data = nullptr;  // the pixels belong to the vector
    XDestroyImage(p.image);
  }
  if (p.gc) XFreeGC(p.display, p.gc);
  XDestroyWindow(p.display, p.window);
  XFlush(p.display);
}

void X11Popup::handle(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return;
  const XEvent& xe = event.syswm.msg->msg.x11.event;
  // The count tells how many exposures of the same batch are still to come. Each paint draws the
  // whole picture, so one at the last is enough.
  if (xe.type == Expose && xe.xexpose.window == parts_->window && xe.xexpose.count == 0)
    parts_->paint();
}

}  // namespace platform
