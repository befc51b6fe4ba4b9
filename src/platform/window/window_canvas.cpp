#include "platform/window/window_canvas.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// The buffers shared with the X server: two, so that the program draws a
// band of the window into one while the server copies the other.
constexpr std::size_t kBandBytes = 512 * 1024;

bool attachFailed = false;
int noteAttachError(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

struct Completion {
  int type;
  ShmSeg segment;
};
Bool isCompletion(Display*, XEvent* e, XPointer arg) {
  const auto* want = reinterpret_cast<const Completion*>(arg);
  return e->type == want->type &&
         reinterpret_cast<const XShmCompletionEvent*>(e)->shmseg == want->segment;
}

// The depth of the window, 24 or 32, and its visual into `visual` (which
// keeps what it held when the server does not tell); 0 when it does not.
int depthOf(Display* display, Window window, Visual*& visual) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display, window, &a)) return 0;
  if (a.visual) visual = a.visual;
  return a.depth;
}

// Whether an SDL window is an X11 window of a 32-bit visual.
bool hasAlphaVisual(SDL_Window* sdl) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11 ||
      !info.info.x11.display || !info.info.x11.window)
    return false;
  Visual* visual = nullptr;
  return depthOf(info.info.x11.display, info.info.x11.window, visual) == 32;
}

}  // namespace

struct WindowCanvas::X11 {
  struct Buffer {
    XShmSegmentInfo shm{};
    bool attached = false;
    bool busy = false;  // the server may still be reading it
  };
  Display* display = nullptr;
  Window window = 0;
  int w = 0, h = 0;
  int depth = 24;  // the window's: 32 for one of a visual with alpha
  GC gc = nullptr;
  XImage* image = nullptr;  // describes a band of either buffer
  Buffer buffers[2];
  int next = 0;              // the buffer the next band goes into
  std::size_t capacity = 0;  // pixels of each buffer
  int completion = 0;        // the type of the server's event that a copy is done
  // What the window lost since the last frame, as the server told it; an
  // exposure the server saw before the first request of the last frame of
  // all of the window was drawn over by that frame.
  std::vector<SDL_Rect> exposed;
  bool toldExposures = false;
  unsigned long wholeFrom = 0;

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
    x->completion = XShmGetEventBase(x->display) + ShmCompletion;
    // SDL takes the window's colours from its visual: 24 bits of red, green
    // and blue in 32-bit pixels (SDL picks a direct-colour visual where
    // there is one, for its gamma ramps, with a colour map that passes
    // colours through).
    if (SDL_GetWindowPixelFormat(sdl) != SDL_PIXELFORMAT_RGB888) return nullptr;
    SDL_GetWindowSize(sdl, &x->w, &x->h);
    if (x->w <= 0 || x->h <= 0) return nullptr;
    Visual* visual = DefaultVisual(x->display, DefaultScreen(x->display));
    if (x->depth = depthOf(x->display, x->window, visual); x->depth != 24 && x->depth != 32)
      return nullptr;
    const int rows =
        std::clamp(static_cast<int>(kBandBytes / (4 * static_cast<std::size_t>(x->w))), 1, x->h);
    x->image = XShmCreateImage(x->display, visual, static_cast<unsigned>(x->depth), ZPixmap,
                               nullptr, &x->buffers[0].shm, static_cast<unsigned>(x->w),
                               static_cast<unsigned>(rows));
    const int order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    if (!x->image || x->image->bits_per_pixel != 32 || x->image->byte_order != order ||
        x->image->bytes_per_line != 4 * x->w)
      return nullptr;
    x->capacity = static_cast<std::size_t>(x->w) * rows;
    for (Buffer& b : x->buffers) {
      b.shm.shmid = shmget(IPC_PRIVATE, x->capacity * 4, IPC_CREAT | 0600);
      if (b.shm.shmid < 0) return nullptr;
      void* at = shmat(b.shm.shmid, nullptr, 0);
      shmctl(b.shm.shmid, IPC_RMID, nullptr);  // gone once both sides let go
      if (at == reinterpret_cast<void*>(-1)) return nullptr;
      b.shm.shmaddr = static_cast<char*>(at);
      b.shm.readOnly = False;
    }
    // A server on another machine refuses the segments.
    XSync(x->display, False);
    attachFailed = false;
    XErrorHandler before = XSetErrorHandler(noteAttachError);
    bool asked = true;
    for (Buffer& b : x->buffers) asked = XShmAttach(x->display, &b.shm) && asked;
    XSync(x->display, False);
    XSetErrorHandler(before);
    for (Buffer& b : x->buffers) b.attached = asked && !attachFailed;
    if (attachFailed || !asked) return nullptr;
    XGCValues values{};
    values.graphics_exposures = False;
    x->gc = XCreateGC(x->display, x->window, GCGraphicsExposures, &values);
    return x;
  }

  ~X11() {
    for (Buffer& b : buffers)
      if (b.attached) XShmDetach(display, &b.shm);
    if (gc) XFreeGC(display, gc);
    if (display) XSync(display, False);
    if (display) drainCompletions();
    for (Buffer& b : buffers)
      if (b.shm.shmaddr) shmdt(b.shm.shmaddr);
    if (image) {
      image->data = nullptr;  // the shared segments, not Xlib's to free
      XDestroyImage(image);
    }
  }

  // Waits until the server has copied what the buffer holds. A copy the
  // server refused tells of no completion: after a while of silence a sync
  // makes sure the server is through with it either way.
  void await(Buffer& b) {
    if (!b.busy) return;
    b.busy = false;
    Completion want{completion, b.shm.shmseg};
    XEvent e;
    while (!XCheckIfEvent(display, &e, isCompletion, reinterpret_cast<XPointer>(&want))) {
      pollfd p{ConnectionNumber(display), POLLIN, 0};
      if (poll(&p, 1, 100) == 0) {
        XSync(display, False);
        XCheckIfEvent(display, &e, isCompletion, reinterpret_cast<XPointer>(&want));
        return;
      }
    }
  }
  // After a sync: the events that told of copies the program did not wait
  // for are no business of the event loop.
  void drainCompletions() {
    for (Buffer& b : buffers) {
      Completion want{completion, b.shm.shmseg};
      XEvent e;
      while (XCheckIfEvent(display, &e, isCompletion, reinterpret_cast<XPointer>(&want))) {
      }
      b.busy = false;
    }
  }

  // Draws the area into `into`, a band at a time.
  void draw(Painter& painter, const ui::Form& form, const SDL_Rect& area, Drawable into,
            const SeeThrough& seeThrough) {
    const int rows = std::max(1, static_cast<int>(capacity / static_cast<std::size_t>(area.w)));
    for (int y = area.y; y < area.y + area.h; y += rows) {
      const int n = std::min(rows, area.y + area.h - y);
      Buffer& b = buffers[next];
      next = 1 - next;
      await(b);
      SDL_Surface* band = SDL_CreateRGBSurfaceWithFormatFrom(b.shm.shmaddr, area.w, n, 32,
                                                             area.w * 4, SDL_PIXELFORMAT_RGB888);
      if (!band) return;
      painter.setTarget(band, {area.x, y});
      painter.draw(form, {area.x, y, area.w, n});
      painter.setTarget(nullptr);
      SDL_FreeSurface(band);
      if (!seeThrough.empty())
        seeThrough.apply(reinterpret_cast<std::uint32_t*>(b.shm.shmaddr), area.w * 4, area.x, y,
                         area.w, n);
      image->data = b.shm.shmaddr;
      image->obdata = reinterpret_cast<char*>(&b.shm);
      image->width = area.w;
      image->height = n;
      image->bytes_per_line = area.w * 4;
      XShmPutImage(display, into, gc, image, 0, 0, area.x, y, static_cast<unsigned>(area.w),
                   static_cast<unsigned>(n), True);
      b.busy = true;
    }
  }
};

WindowCanvas::WindowCanvas(SDL_Window* window, FontLibrary& fonts)
    : window_(window), painter_(nullptr, fonts), x11_(X11::make(window)) {
  translucent_ = x11_ ? x11_->depth == 32 : hasAlphaVisual(window);
}

void WindowCanvas::setShape(const std::vector<ShapeRect>& shape) {
  if (!translucent_) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  seeThrough_ = SeeThrough(shape, w, h);
}

WindowCanvas::~WindowCanvas() = default;

void WindowCanvas::handle(const SDL_Event& event) {
  if (!x11_ || event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return;
  const XEvent& e = event.syswm.msg->msg.x11.event;
  if (e.type != Expose || e.xexpose.window != x11_->window) return;
  x11_->toldExposures = true;
  if (e.xexpose.serial >= x11_->wholeFrom)
    x11_->exposed.push_back({e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height});
}

void WindowCanvas::present(const ui::Form& form, bool again) {
  path_ = nullptr;
  std::vector<SDL_Rect> areas = painter_.changes(form);
  if (x11_) {
    // The window keeps nothing of its own: what it lost is drawn again, all
    // of it when nobody told what.
    X11& x = *x11_;
    const SDL_Rect all{0, 0, x.w, x.h};
    if (again && !x.toldExposures) {
      areas = {all};
    } else if (!x.exposed.empty()) {
      SDL_Rect lost = x.exposed[0];
      for (const SDL_Rect& r : x.exposed) SDL_UnionRect(&lost, &r, &lost);
      if (SDL_IntersectRect(&lost, &all, &lost)) {
        areas.push_back(lost);
        if (areas.size() > 1 && SDL_RectEquals(&lost, &all)) areas = {all};
      }
    }
    x.exposed.clear();
    x.toldExposures = false;
    if (areas.empty()) return;
    // A frame of all of the window (the first, or one after the window lost
    // all it showed) is put together in a pixmap of the server's, made for
    // it and given back at once, and reaches the window whole, in one copy;
    // any other goes straight into it.
    const bool whole = areas.size() == 1 && SDL_RectEquals(&areas[0], &all);
    Pixmap pixmap = 0;
    if (whole) {
      x.wholeFrom = NextRequest(x.display);
      pixmap = XCreatePixmap(x.display, x.window, static_cast<unsigned>(x.w),
                             static_cast<unsigned>(x.h), static_cast<unsigned>(x.depth));
    }
    for (const SDL_Rect& r : areas)
      x.draw(painter_, form, r, whole ? pixmap : x.window, seeThrough_);
    if (whole) {
      XCopyArea(x.display, pixmap, x.window, x.gc, 0, 0, static_cast<unsigned>(x.w),
                static_cast<unsigned>(x.h), 0, 0);
      XFreePixmap(x.display, pixmap);
    }
    XSync(x.display, False);  // on the screen, and both buffers free again
    x.drainCompletions();
    path_ = whole ? "shm-pixmap" : "shm-bands";
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  painter_.setTarget(surface);
  for (const SDL_Rect& r : areas) painter_.draw(form, r);
  painter_.setTarget(nullptr);
  if (!seeThrough_.empty() && surface->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(surface))
    for (const SDL_Rect& r : areas) {
      SDL_Rect in{};
      const SDL_Rect all{0, 0, surface->w, surface->h};
      if (!SDL_IntersectRect(&r, &all, &in)) continue;
      auto* at = static_cast<unsigned char*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(in.y) * surface->pitch + in.x * 4;
      seeThrough_.apply(reinterpret_cast<std::uint32_t*>(at), surface->pitch, in.x, in.y, in.w,
                        in.h);
    }
  if (again || !areas.empty()) path_ = "sdl-surface";
  if (again)
    SDL_UpdateWindowSurface(window_);
  else if (!areas.empty())
    SDL_UpdateWindowSurfaceRects(window_, areas.data(), static_cast<int>(areas.size()));
}

}  // namespace platform
