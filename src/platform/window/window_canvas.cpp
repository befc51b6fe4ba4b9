#include "platform/window/window_canvas.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace platform {

namespace {

// The buffer shared with the X server: a band of the window at a time.
constexpr std::size_t kBandBytes = 512 * 1024;

bool attachFailed = false;
int noteAttachError(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

}  // namespace

struct WindowCanvas::X11 {
  Display* display = nullptr;
  Window window = 0;
  int w = 0, h = 0;
  Pixmap pixmap = 0;
  GC gc = nullptr;
  XShmSegmentInfo shm{};
  bool attached = false;
  XImage* image = nullptr;
  std::size_t capacity = 0;  // pixels of the shared buffer
  bool reading = false;      // the server may still read the buffer

  // nullptr when the window is no X11 window, or the server shares no
  // memory with the program or keeps its colours in another way.
  static std::unique_ptr<X11> make(SDL_Window* sdl) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto x = std::make_unique<X11>();
    x->display = info.info.x11.display;
    x->window = info.info.x11.window;
    if (!x->display || !x->window || !XShmQueryExtension(x->display)) return nullptr;
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(x->display, x->window, &attrs) || !attrs.visual ||
        attrs.depth != 24 || attrs.visual->c_class != TrueColor ||
        attrs.visual->red_mask != 0xFF0000 || attrs.visual->green_mask != 0xFF00 ||
        attrs.visual->blue_mask != 0xFF || attrs.width <= 0 || attrs.height <= 0)
      return nullptr;
    x->w = attrs.width;
    x->h = attrs.height;
    const int rows =
        std::clamp(static_cast<int>(kBandBytes / (4 * static_cast<std::size_t>(x->w))), 1, x->h);
    x->image = XShmCreateImage(x->display, attrs.visual, 24, ZPixmap, nullptr, &x->shm,
                               static_cast<unsigned>(x->w), static_cast<unsigned>(rows));
    const int order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    if (!x->image || x->image->bits_per_pixel != 32 || x->image->byte_order != order ||
        x->image->bytes_per_line != 4 * x->w)
      return nullptr;
    x->capacity = static_cast<std::size_t>(x->w) * rows;
    x->shm.shmid = shmget(IPC_PRIVATE, x->capacity * 4, IPC_CREAT | 0600);
    if (x->shm.shmid < 0) return nullptr;
    void* at = shmat(x->shm.shmid, nullptr, 0);
    shmctl(x->shm.shmid, IPC_RMID, nullptr);  // gone once both sides let go
    if (at == reinterpret_cast<void*>(-1)) return nullptr;
    x->shm.shmaddr = x->image->data = static_cast<char*>(at);
    x->shm.readOnly = False;
    // A server on another machine refuses the segment.
    XSync(x->display, False);
    attachFailed = false;
    XErrorHandler before = XSetErrorHandler(noteAttachError);
    const bool asked = XShmAttach(x->display, &x->shm);
    XSync(x->display, False);
    XSetErrorHandler(before);
    x->attached = asked && !attachFailed;
    if (!x->attached) return nullptr;
    x->pixmap = XCreatePixmap(x->display, x->window, static_cast<unsigned>(x->w),
                              static_cast<unsigned>(x->h), 24);
    XGCValues values{};
    values.graphics_exposures = False;
    x->gc = XCreateGC(x->display, x->pixmap, GCGraphicsExposures, &values);
    return x;
  }

  ~X11() {
    if (attached) XShmDetach(display, &shm);
    if (gc) XFreeGC(display, gc);
    if (pixmap) XFreePixmap(display, pixmap);
    if (display) XSync(display, False);
    if (shm.shmaddr) shmdt(shm.shmaddr);
    if (image) {
      image->data = nullptr;  // the shared segment, not Xlib's to free
      XDestroyImage(image);
    }
  }

  // Draws the area into the pixmap, a band at a time.
  void draw(Painter& painter, const ui::Form& form, const SDL_Rect& area) {
    const int rows = std::max(1, static_cast<int>(capacity / static_cast<std::size_t>(area.w)));
    for (int y = area.y; y < area.y + area.h; y += rows) {
      const int n = std::min(rows, area.y + area.h - y);
      if (reading) XSync(display, False);  // the server is done with the last band
      SDL_Surface* band = SDL_CreateRGBSurfaceWithFormatFrom(shm.shmaddr, area.w, n, 32, area.w * 4,
                                                             SDL_PIXELFORMAT_RGB888);
      if (!band) return;
      painter.setTarget(band, {area.x, y});
      painter.draw(form, {area.x, y, area.w, n});
      painter.setTarget(nullptr);
      SDL_FreeSurface(band);
      image->width = area.w;
      image->height = n;
      image->bytes_per_line = area.w * 4;
      XShmPutImage(display, pixmap, gc, image, 0, 0, area.x, y, static_cast<unsigned>(area.w),
                   static_cast<unsigned>(n), False);
      reading = true;
    }
  }

  void show(const SDL_Rect& r) {
    XCopyArea(display, pixmap, window, gc, r.x, r.y, static_cast<unsigned>(r.w),
              static_cast<unsigned>(r.h), r.x, r.y);
  }
};

WindowCanvas::WindowCanvas(SDL_Window* window, FontLibrary& fonts)
    : window_(window), painter_(nullptr, fonts), x11_(X11::make(window)) {}

WindowCanvas::~WindowCanvas() = default;

void WindowCanvas::present(const ui::Form& form, bool again) {
  const std::vector<SDL_Rect> changed = painter_.changes(form);
  if (x11_) {
    X11& x = *x11_;
    for (const SDL_Rect& r : changed) x.draw(painter_, form, r);
    if (again)
      x.show({0, 0, x.w, x.h});
    else
      for (const SDL_Rect& r : changed) x.show(r);
    if (again || !changed.empty()) {
      XSync(x.display, False);  // on the screen, and the buffer free again
      x.reading = false;
    }
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  painter_.setTarget(surface);
  for (const SDL_Rect& r : changed) painter_.draw(form, r);
  painter_.setTarget(nullptr);
  if (again)
    SDL_UpdateWindowSurface(window_);
  else if (!changed.empty())
    SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
}

}  // namespace platform
