#pragma once
// A window's frames on Wayland: the painter draws into buffers of memory
// shared with the compositor (wl_shm, 32-bit ARGB), which are attached to
// SDL's own surface of the window at the window's factor (its buffer scale).
// Two buffers take turns: while the compositor still reads the one shown,
// the next frame goes into the other, which first gets what changed in the
// shown one since it was last drawn; a buffer the compositor has given back
// is used again. The second is made only when a frame is due (or a press
// says one soon will be) while the compositor holds the first. Outside the window's shape every pixel is fully
// transparent, and the surface's input region is the shape, so a click there
// reaches what lies below. No GL: SDL's surface is only ever given these
// buffers.
#include <SDL.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/window/shape.h"

struct wl_display;
struct wl_surface;
struct wl_event_queue;
struct wl_shm;
struct wl_compositor;
struct wl_subcompositor;
struct wl_buffer;
struct wl_seat;

namespace platform {

// The compositor's globals our own objects are made from, bound on a queue
// of our own (so that what the compositor tells of them is never SDL's
// business) over SDL's connection to it.
struct WaylandGlobals {
  // nullptr when the compositor has no shared memory or compositor.
  // `outputs`: also the outputs, their places and scales; `seat`: also the
  // seat (its first).
  static std::unique_ptr<WaylandGlobals> make(wl_display* display, bool outputs = false,
                                              bool seat = false);
  ~WaylandGlobals();
  WaylandGlobals(const WaylandGlobals&) = delete;
  WaylandGlobals& operator=(const WaylandGlobals&) = delete;
  // Handles what the compositor told of our objects, waiting for it at most
  // for one round trip when `wait`.
  void dispatch(bool wait);
  // The scale of the output that the compositor describes so (SDL's name of
  // the display), or of the only output; 0 when none is known so (globals
  // made without `outputs`, a compositor that describes no outputs).
  int outputScale(const char* description);

  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;  // nullptr when there is none
  wl_seat* seat = nullptr;                    // nullptr when none is asked for or there is none

  struct Registry;
  std::unique_ptr<Registry> registry;

 private:
  WaylandGlobals() = default;
};

// One buffer of memory shared with the compositor: w x h 32-bit ARGB pixels,
// which an SDL surface (24 bits of colour in 32, as the painter draws on
// X11) describes.
struct WaylandBuffer {
  static std::unique_ptr<WaylandBuffer> make(wl_shm* shm, int w, int h);
  ~WaylandBuffer();
  WaylandBuffer(const WaylandBuffer&) = delete;
  WaylandBuffer& operator=(const WaylandBuffer&) = delete;
  wl_buffer* buffer = nullptr;
  void* pixels = nullptr;
  std::size_t bytes = 0;
  SDL_Surface* surface = nullptr;
  bool busy = false;   // the compositor may still read it
  bool drawn = false;  // holds a frame
  // What changed in the frames shown since this buffer was last drawn.
  std::vector<SDL_Rect> stale;

 private:
  WaylandBuffer() = default;
};

// The Wayland display and surface of an SDL window; false when it is none.
bool waylandSurfaceOf(SDL_Window* window, wl_display*& display, wl_surface*& surface);

class WaylandFrames {
 public:
  // For `window`, an SDL window of width x height window pixels (its size),
  // drawn at `scale` device pixels per window pixel. nullptr when the window
  // is no Wayland window or the compositor offers no shared memory.
  // `outputs`: keep track of the compositor's outputs (outputScaleAt).
  static std::unique_ptr<WaylandFrames> make(SDL_Window* window, int scale, bool outputs = false);
  ~WaylandFrames();
  WaylandFrames(const WaylandFrames&) = delete;
  WaylandFrames& operator=(const WaylandFrames&) = delete;

  int scale() const { return scale_; }
  // WaylandGlobals::outputScale, for frames made with `outputs`.
  int outputScale(const char* description) { return globals_->outputScale(description); }
  // From now on the window is drawn at `scale` (its shape is to be set again);
  // what it shows stays until the next frame.
  void setScale(int scale);
  // Only these rectangles (device pixels) are drawn and take the pointer,
  // from the next frame on; with none (the start) all of the window.
  void setShape(const std::vector<ShapeRect>& rects);
  // A buffer made ready for a frame that is soon due (a click's, at a press),
  // when the compositor still holds the only one there is: made and brought
  // up to date now, so that the frame does not wait for its memory. A start
  // that changes nothing after its first frame holds a single buffer.
  void prepare();
  // The surface (device pixels) the next frame is drawn into. It holds the
  // last frame shown already.
  SDL_Surface* begin();
  // Shows what begin() gave, where `areas` (device pixels) changed; nothing
  // when no begin() came before.
  void show(const std::vector<SDL_Rect>& areas);
  // Whether the next frame has a new shape to give the surface.
  bool shapeChanged() const { return regionChanged_; }
  // The frames shown so far that the compositor has taken (for the trace).
  int shown() const { return shown_; }

 private:
  using Buffer = WaylandBuffer;
  WaylandFrames() = default;
  Buffer* freeBuffer();
  // Brings `b` up to date from the buffer shown.
  void catchUp(Buffer& b) const;
  void makeOpaque(const SDL_Rect& area, Buffer& b) const;

  wl_surface* surface_ = nullptr;
  std::unique_ptr<WaylandGlobals> globals_;
  int scale_ = 1;
  int w_ = 0, h_ = 0;  // device pixels
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::vector<std::unique_ptr<Buffer>> retired_;  // of the factor before, until the next frame
  Buffer* front_ = nullptr;                       // shown last
  Buffer* drawing_ = nullptr;                     // given by begin()
  // Per row of device pixels, the stretches (first x, width) inside the
  // shape; empty: all of the window.
  std::vector<Stretches> inside_;
  bool regionChanged_ = false;
  std::vector<ShapeRect> shape_;
  int shown_ = 0;
};

// The largest output scale of the compositor's outputs, asked over a short
// connection of its own to $WAYLAND_DISPLAY; 0 when there is none.
int waylandOutputScale();
// Whether the compositor of $WAYLAND_DISPLAY offers a seat, asked so; true
// where it cannot be asked (no compositor answers there: SDL finds that out
// itself; or the compositor handed down a socket, WAYLAND_SOCKET, which only
// one connection may take: SDL's).
bool waylandSeatOffered();

}  // namespace platform
