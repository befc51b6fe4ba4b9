/*
 * Draws a window's frames into memory shared with the compositor and keeps the bookkeeping that
 * lets buffers be reused. begin() picks a buffer that is not busy and catchUp() fills in what it
 * missed; the painter draws; show() sets the alpha, notes the damage as stale in the other buffers
 * and commits. A buffer's busy flag is set at the commit and cleared by a release event, which is
 * handled when WaylandGlobals::dispatch() runs the private queue. The two functions at the end ask
 * the compositor over a short connection of their own and share just the Registry with the rest.
 */
#include "platform/window/wayland_frames.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Its address is the listener's data, so each one is held by a unique_ptr: the vector may grow
// without moving it.
struct Output {
  wl_output* output = nullptr;
  int scale = 1;
  std::string description;  // as SDL names the display
};

// The handlers that do nothing must be there all the same: libwayland aborts when an event arrives
// for an empty listener slot.
void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void outputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void outputDone(void*, wl_output*) {}
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void* data, wl_output*, const char* text) {
  static_cast<Output*>(data)->description = text ? text : "";
}
// Never below 1, so a scale of 0 from maxScale() can mean nothing but that there are no outputs.
void outputScale(void* data, wl_output*, int32_t factor) {
  static_cast<Output*>(data)->scale = std::max(1, static_cast<int>(factor));
}
// The slots follow the protocol's order of events: geometry, mode, done, scale, name, description.
// The last two come with version 4, the highest that global() binds.
const wl_output_listener kOutputListener{outputGeometry, outputMode, outputDone,
                                         outputScale,    outputName, outputDescription};

// The buffer descends from the registry on the private queue and inherits that queue, so busy
// stays true until the queue is dispatched, however long ago the release was sent.
void bufferRelease(void* data, wl_buffer*) { static_cast<WaylandBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener{bufferRelease};

}  // namespace

// What a registry finds: shared memory, the compositors (for surfaces,
// regions and subsurfaces) and the outputs' scales.
struct WaylandGlobals::Registry {
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_seat* seat = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  // Both wishes are to be set before the round trip that announces the globals: global() looks at
  // them as each one is told.
  bool wantOutputs = false;
  bool wantSeat = false;
  int maxScale() const {
    int k = 0;
    for (const auto& o : outputs) k = std::max(k, o->scale);
    return k;
  }

  // Called once for each global. The first of a kind is kept, except for outputs, which are all
  // collected. Versions are capped at what the listeners here know; an output below version 2 is
  // passed over, since it tells no scale.
  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
    auto* r = static_cast<Registry*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !r->shm) {
      r->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !r->compositor) {
      r->compositor = static_cast<wl_compositor*>(
          wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !r->subcompositor) {
      r->subcompositor = static_cast<wl_subcompositor*>(
          wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2 &&
               r->wantOutputs) {
      auto o = std::make_unique<Output>();
      o->output = static_cast<wl_output*>(
          wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
      wl_output_add_listener(o->output, &kOutputListener, o.get());
      r->outputs.push_back(std::move(o));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && r->wantSeat && !r->seat) {
      r->seat = static_cast<wl_seat*>(
          wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 3u)));
    }
  }
  static void globalRemove(void*, wl_registry*, uint32_t) {}

  // libwayland keeps both pointers: the listener is static for that reason, and a Registry must
  // stay where it is once it listens.
  void listen(wl_registry* r) {
    static const wl_registry_listener listener{global, globalRemove};
    registry = r;
    wl_registry_add_listener(registry, &listener, this);
  }
  ~Registry() {
    for (const auto& o : outputs) wl_output_destroy(o->output);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (subcompositor) wl_subcompositor_destroy(subcompositor);
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
  }
};

// Returning nullptr midway is fine for what was made so far: the destructor passes over whatever
// is still null.
std::unique_ptr<WaylandGlobals> WaylandGlobals::make(wl_display* display, bool outputs, bool seat) {
  std::unique_ptr<WaylandGlobals> g(new WaylandGlobals);
  g->display = display;
  g->queue = wl_display_create_queue(display);
  if (!g->queue) return nullptr;
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (!wrapper) return nullptr;
  // The registry is made through the wrapper, so it is born on our queue, and so is all that is
  // bound from it. Moving it there after its creation would leave a moment in which SDL's
  // dispatching could take its events.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), g->queue);
  g->registry = std::make_unique<Registry>();
  g->registry->wantOutputs = outputs;
  g->registry->wantSeat = seat;
  g->registry->listen(wl_display_get_registry(wrapper));
  wl_proxy_wrapper_destroy(wrapper);
  // The globals, then what the outputs tell of themselves.
  if (wl_display_roundtrip_queue(display, g->queue) < 0) return nullptr;
  // The outputs are bound while the first round trip is handled, so their answers can arrive after
  // it has ended; the second one waits for them.
  if (outputs && wl_display_roundtrip_queue(display, g->queue) < 0) return nullptr;
  // Borrowed: the Registry owns these and destroys them. A missing subcompositor or seat is no
  // failure here, so callers check those themselves.
  g->shm = g->registry->shm;
  g->compositor = g->registry->compositor;
  g->subcompositor = g->registry->subcompositor;
  g->seat = g->registry->seat;
  if (!g->shm || !g->compositor) return nullptr;
  return g;
}

// The objects go before the queue they are attached to, and the flush sends their destruction. The
// connection itself is SDL's and stays open.
WaylandGlobals::~WaylandGlobals() {
  registry.reset();
  if (display) wl_display_flush(display);
  if (queue) wl_event_queue_destroy(queue);
}

// With a single output the description is not looked at. With several, a null or unmatched
// description gives 0, not a guess.
int WaylandGlobals::outputScale(const char* description) {
  dispatch(false);  // what the outputs told since
  const auto& outputs = registry->outputs;
  if (outputs.size() == 1) return outputs[0]->scale;
  for (const auto& o : outputs)
    if (description && !o->description.empty() && o->description == description) return o->scale;
  return 0;
}

// Without `wait` nothing is read from the connection: it handles what an earlier read, such as
// SDL's, has already sorted into our queue. With `wait` it blocks until the compositor has
// answered.
void WaylandGlobals::dispatch(bool wait) {
  if (wait)
    wl_display_roundtrip_queue(display, queue);
  else
    wl_display_dispatch_queue_pending(display, queue);
}

// Rows are packed, w * 4 bytes each: 800 x 600 takes 1,920,000 bytes. A size of zero ends in
// nullptr, since mmap refuses an empty mapping.
std::unique_ptr<WaylandBuffer> WaylandBuffer::make(wl_shm* shm, int w, int h) {
  std::unique_ptr<WaylandBuffer> b(new WaylandBuffer);
  b->bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  const int fd = memfd_create("tiberlund-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* at = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (at == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  // Set after the check, so that the destructor never unmaps MAP_FAILED.
  b->pixels = at;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(b->bytes));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);  // the buffer keeps the memory
  // The mapping does not need the descriptor, and libwayland has made its own duplicate to send.
  close(fd);
  // The listener holds the bare address; moving the unique_ptr between lists, as setScale() does,
  // leaves it valid.
  wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  // The painter draws as into the X11 window's pixels: 24 bits of colour in
  // 32; the alpha byte is set as the frame is shown.
  b->surface = SDL_CreateRGBSurfaceWithFormatFrom(at, w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
  if (!b->surface) return nullptr;
  return b;
}

// The SDL surface merely points into the mapping and does not free it, so the memory is unmapped
// last.
WaylandBuffer::~WaylandBuffer() {
  if (surface) SDL_FreeSurface(surface);
  if (buffer) wl_buffer_destroy(buffer);
  if (pixels) munmap(pixels, bytes);
}

// The version must be filled in before the call, as SDL checks it to know the struct's layout.
// Both pointers stay SDL's; callers must not destroy them.
bool waylandSurfaceOf(SDL_Window* window, wl_display*& display, wl_surface*& surface) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
    return false;
  display = info.info.wl.display;
  surface = info.info.wl.surface;
  return display && surface;
}

// No buffer is made yet: the first begin() does that. A window of 800 x 600 at scale 2 gives
// frames of 1600 x 1200.
std::unique_ptr<WaylandFrames> WaylandFrames::make(SDL_Window* window, int scale, bool outputs) {
  wl_display* display = nullptr;
  std::unique_ptr<WaylandFrames> f(new WaylandFrames);
  if (!waylandSurfaceOf(window, display, f->surface_)) return nullptr;
  f->scale_ = std::max(1, scale);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) return nullptr;
  f->w_ = w * f->scale_;
  f->h_ = h * f->scale_;
  f->globals_ = WaylandGlobals::make(display, outputs);
  if (!f->globals_) return nullptr;
  return f;
}

WaylandFrames::~WaylandFrames() {
  // The surface keeps what it shows until the next frames' first (after a
  // change of the factor) or until SDL destroys it.
  buffers_.clear();
  globals_.reset();
}

// The division is exact, as w_ and h_ are products of the old scale: 1600 at 2 becomes 800, then
// 2400 at 3. A surface given by begin() before this is void, and show() does nothing until the
// next begin(). With front_ null, that next frame is damaged as a whole.
void WaylandFrames::setScale(int scale) {
  const int w = w_ / scale_, h = h_ / scale_;
  // Not destroyed yet: the window still shows one of them, and show() lets them go after its
  // commit.
  for (auto& b : buffers_) retired_.push_back(std::move(b));
  buffers_.clear();
  front_ = drawing_ = nullptr;
  scale_ = std::max(1, scale);
  w_ = w * scale_;
  h_ = h * scale_;
  setShape({});
}

// Rectangles that all lie outside still leave h_ empty rows, which makes everything transparent;
// an empty list leaves inside_ empty, which means all of the window. Pixels get their new alpha
// where show() is given areas, so a caller that changes the shape must pass the areas it affects.
void WaylandFrames::setShape(const std::vector<ShapeRect>& rects) {
  shape_ = rects;
  regionChanged_ = true;
  inside_.clear();
  if (rects.empty()) return;
  inside_.assign(static_cast<std::size_t>(h_), {});
  for (const ShapeRect& r : rects) {
    const int x0 = std::max(0, r.x), x1 = std::min(w_, r.x + r.w);
    if (x1 <= x0) continue;
    for (int y = std::max(0, r.y); y < std::min(h_, r.y + r.h); ++y)
      inside_[static_cast<std::size_t>(y)].push_back({x0, x1 - x0});
  }
  // makeOpaque() sweeps each row from left to right and relies on this order.
  for (Stretches& row : inside_) std::sort(row.begin(), row.end());
}

// A single busy buffer leads straight to a second one. With two or more, up to three round trips
// wait for a release before another is made, and with four held the frame is given up.
WaylandFrames::Buffer* WaylandFrames::freeBuffer() {
  globals_->dispatch(false);
  for (int tries = 0; tries < 3; ++tries) {
    for (auto& b : buffers_)
      if (!b->busy) return b.get();
    if (buffers_.size() < 2) break;
    // The compositor gives a buffer back once it has read it.
    globals_->dispatch(true);
  }
  if (buffers_.size() >= 4) return nullptr;  // never given back: no more memory for it
  auto b = WaylandBuffer::make(globals_->shm, w_, h_);
  if (!b) return nullptr;
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

// A buffer that never held a frame is copied whole, any other just where it is stale. Without a
// front_, at the start or after setScale(), there is nothing to copy from. Reading front_ is
// harmless while the compositor reads it too.
void WaylandFrames::catchUp(Buffer& b) const {
  if (front_ && front_ != &b) {
    // What the frames since this one's last changed, from the one shown.
    std::vector<SDL_Rect> copy = b.drawn ? b.stale : std::vector<SDL_Rect>{{0, 0, w_, h_}};
    const auto* from = static_cast<const std::uint8_t*>(front_->pixels);
    auto* to = static_cast<std::uint8_t*>(b.pixels);
    const SDL_Rect all{0, 0, w_, h_};
    for (SDL_Rect r : copy) {
      if (!SDL_IntersectRect(&r, &all, &r)) continue;
      for (int y = r.y; y < r.y + r.h; ++y) {
        // Byte offset of the row's first pixel: with w_ 800, x 10 and y 2 it is (1600 + 10) * 4 =
        // 6440.
        const std::size_t at = (static_cast<std::size_t>(y) * w_ + r.x) * 4;
        std::memcpy(to + at, from + at, static_cast<std::size_t>(r.w) * 4);
      }
    }
    b.drawn = true;
  }
  b.stale.clear();
}

// Does nothing before the first frame or between begin() and show(), and never makes more than the
// second buffer.
void WaylandFrames::prepare() {
  if (!front_ || drawing_) return;
  globals_->dispatch(false);
  for (const auto& b : buffers_)
    if (!b->busy) return;            // one is free for it already
  if (buffers_.size() >= 2) return;  // the two take turns: begin() waits for one
  auto b = WaylandBuffer::make(globals_->shm, w_, h_);
  if (!b) return;
  // The new buffer counts as never drawn, so the whole frame is copied now; begin() then copies
  // just what later frames changed.
  catchUp(*b);
  buffers_.push_back(std::move(b));
}

SDL_Surface* WaylandFrames::begin() {
  drawing_ = freeBuffer();
  if (!drawing_) return nullptr;
  catchUp(*drawing_);
  return drawing_->surface;
}

// `area` must lie within the frame, as show() clips it. For pixels 0 to 9 and a stretch (3, 4), 0
// to 2 are cleared, 3 to 6 made opaque and 7 to 9 cleared. Overlapping stretches do no harm, since
// x never goes back.
void WaylandFrames::makeOpaque(const SDL_Rect& area, Buffer& b) const {
  auto* px = static_cast<std::uint32_t*>(b.pixels);
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::uint32_t* row = px + static_cast<std::size_t>(y) * w_;
    const int end = area.x + area.w;
    if (inside_.empty()) {
      for (int x = area.x; x < end; ++x) row[x] |= 0xff000000u;
      continue;
    }
    // Premultiplied: outside the shape nothing at all.
    int x = area.x;
    for (const auto& [first, width] : inside_[static_cast<std::size_t>(y)]) {
      const int from = std::max(first, area.x), to = std::min(first + width, end);
      // Needed for stretches beside the area: with the area ending at 10 and a stretch from 20,
      // the clearing loop below would run on to 19.
      if (to <= from) continue;
      for (; x < from; ++x) row[x] = 0;
      for (; x < to; ++x) row[x] |= 0xff000000u;
    }
    for (; x < end; ++x) row[x] = 0;
  }
}

void WaylandFrames::show(const std::vector<SDL_Rect>& areas) {
  if (!drawing_) return;
  Buffer& b = *drawing_;
  drawing_ = nullptr;
  const SDL_Rect all{0, 0, w_, h_};
  std::vector<SDL_Rect> damage;
  for (SDL_Rect r : areas)
    if (SDL_IntersectRect(&r, &all, &r)) damage.push_back(r);
  // The surface has no frame of this scale yet, so the caller's areas are replaced by the whole.
  const bool first = !front_;
  if (first) damage = {all};
  // Nothing to commit: the buffer was not marked busy and stays free for the next begin(). A
  // changed region alone goes on, with no damage.
  if (damage.empty() && !regionChanged_) return;
  for (const SDL_Rect& r : damage) makeOpaque(r, b);
  // Each other buffer now lags behind by these areas; catchUp() settles it when its turn comes.
  for (auto& other : buffers_)
    if (other.get() != &b) other->stale.insert(other->stale.end(), damage.begin(), damage.end());
  b.drawn = true;
  if (regionChanged_) {
    wl_region* region = wl_compositor_create_region(globals_->compositor);
    if (shape_.empty()) wl_region_add(region, 0, 0, w_ / scale_, h_ / scale_);
    for (const ShapeRect& r : shape_) {
      // In the surface's own coordinates: window pixels, rounded outwards.
      const int x0 = r.x / scale_, y0 = r.y / scale_;
      // At scale 2, x 3 and width 4 run from 1 to (7 + 1) / 2 = 4, so a window pixel covered in
      // part takes the pointer as well.
      const int x1 = (r.x + r.w + scale_ - 1) / scale_, y1 = (r.y + r.h + scale_ - 1) / scale_;
      wl_region_add(region, x0, y0, x1 - x0, y1 - y0);
    }
    wl_surface_set_input_region(surface_, region);
    wl_region_destroy(region);
    regionChanged_ = false;
  }
  // Nothing is opaque for sure (SDL says all of the window is, on each
  // configure): the compositor blends the see-through outside.
  wl_surface_set_opaque_region(surface_, nullptr);
  wl_surface_set_buffer_scale(surface_, scale_);
  wl_surface_attach(surface_, b.buffer, 0, 0);
  // Damage in buffer pixels exists from version 4 of the surface; below that it is given in window
  // pixels, rounded outwards.
  const bool byBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4;
  for (const SDL_Rect& r : damage) {
    if (byBuffer) {
      wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
    } else {
      const int x0 = r.x / scale_, y0 = r.y / scale_;
      wl_surface_damage(surface_, x0, y0, (r.x + r.w + scale_ - 1) / scale_ - x0,
                        (r.y + r.h + scale_ - 1) / scale_ - y0);
    }
  }
  // All that was set above is pending until here and takes effect together, so scale, buffer and
  // input region never disagree on the screen.
  wl_surface_commit(surface_);
  b.busy = true;
  front_ = &b;
  // Requests wait in the client's own memory until flushed; without this the frame could sit there
  // until SDL next writes.
  wl_display_flush(globals_->display);
  retired_.clear();  // the surface shows a buffer of the new factor now
  ++shown_;
}

// Answers false just when the round trip succeeded and no seat was announced; each failure on the
// way keeps the answer true.
bool waylandSeatOffered() {
  const char* handed = std::getenv("WAYLAND_SOCKET");
  if (handed && *handed) return true;
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return true;
  bool seat = true;
  {
    // The inner block destroys the registry and what it bound before the connection is closed
    // below.
    WaylandGlobals::Registry r;
    r.wantSeat = true;
    r.listen(wl_display_get_registry(d));
    if (wl_display_roundtrip(d) >= 0) seat = r.seat != nullptr;
  }
  wl_display_disconnect(d);
  return seat;
}

// When the first round trip fails no output is known and the result is 0; when just the second
// fails, outputs that have not told their scale count as 1.
int waylandOutputScale() {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return 0;
  int scale = 0;
  {
    WaylandGlobals::Registry r;
    r.wantOutputs = true;
    r.listen(wl_display_get_registry(d));
    // The globals, then what each output tells of itself.
    if (wl_display_roundtrip(d) >= 0) wl_display_roundtrip(d);
    // Outputs of scale 1 and 2 give 2.
    scale = r.maxScale();
  }
  wl_display_disconnect(d);
  return scale;
}

}  // namespace platform
