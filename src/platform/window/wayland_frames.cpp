#include "platform/window/wayland_frames.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// What a registry of our own finds: shared memory, the compositor (for
// regions) and the outputs' scales.
struct Found {
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  std::vector<wl_output*> outputs;
  int maxScale = 0;
};

void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void outputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void outputDone(void*, wl_output*) {}
void outputText(void*, wl_output*, const char*) {}
void outputScale(void* data, wl_output*, int32_t factor) {
  auto* f = static_cast<Found*>(data);
  f->maxScale = std::max(f->maxScale, static_cast<int>(factor));
}
const wl_output_listener kOutputListener{outputGeometry, outputMode, outputDone, outputScale,
                                         outputText, outputText};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  auto* f = static_cast<Found*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && !f->shm) {
    f->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !f->compositor) {
    f->compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
    auto* o = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(o, &kOutputListener, f);
    f->outputs.push_back(o);
  }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{global, globalRemove};

void release(Found& f) {
  for (wl_output* o : f.outputs) wl_output_destroy(o);
  f.outputs.clear();
  if (f.shm) wl_shm_destroy(f.shm);
  if (f.compositor) wl_compositor_destroy(f.compositor);
  f.shm = nullptr;
  f.compositor = nullptr;
}

}  // namespace

struct WaylandFrames::Globals {
  wl_registry* registry = nullptr;
  Found found;
  ~Globals() {
    release(found);
    if (registry) wl_registry_destroy(registry);
  }
};

struct WaylandFrames::Buffer {
  wl_buffer* buffer = nullptr;
  void* pixels = nullptr;
  std::size_t bytes = 0;
  SDL_Surface* surface = nullptr;
  bool busy = false;   // the compositor may still read it
  bool drawn = false;  // holds a frame
  // What changed in the frames shown since this buffer was last drawn.
  std::vector<SDL_Rect> stale;
  ~Buffer() {
    if (surface) SDL_FreeSurface(surface);
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
  }
};

namespace {

void bufferRelease(void* data, wl_buffer*) { static_cast<WaylandFrames::Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener{bufferRelease};

std::unique_ptr<WaylandFrames::Buffer> makeBuffer(wl_shm* shm, int w, int h) {
  auto b = std::make_unique<WaylandFrames::Buffer>();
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
  b->pixels = at;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(b->bytes));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);  // the buffer keeps the memory
  close(fd);
  wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  // The painter draws as into the X11 window's pixels: 24 bits of colour in
  // 32; the alpha byte is set as the frame is shown.
  b->surface =
      SDL_CreateRGBSurfaceWithFormatFrom(at, w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
  if (!b->surface) return nullptr;
  return b;
}

}  // namespace

std::unique_ptr<WaylandFrames> WaylandFrames::make(SDL_Window* window, int scale) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
    return nullptr;
  std::unique_ptr<WaylandFrames> f(new WaylandFrames);
  f->display_ = info.info.wl.display;
  f->surface_ = info.info.wl.surface;
  if (!f->display_ || !f->surface_) return nullptr;
  f->scale_ = std::max(1, scale);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  f->w_ = w * f->scale_;
  f->h_ = h * f->scale_;
  if (w <= 0 || h <= 0) return nullptr;
  // Our objects have a queue of their own, so that what the compositor tells
  // of them is never SDL's business.
  f->queue_ = wl_display_create_queue(f->display_);
  if (!f->queue_) return nullptr;
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(f->display_));
  if (!wrapper) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), f->queue_);
  f->globals_ = std::make_unique<Globals>();
  f->globals_->registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(f->globals_->registry, &kRegistryListener, &f->globals_->found);
  if (wl_display_roundtrip_queue(f->display_, f->queue_) < 0 || !f->globals_->found.shm ||
      !f->globals_->found.compositor)
    return nullptr;
  return f;
}

WaylandFrames::~WaylandFrames() {
  if (surface_ && front_) {
    // The surface is SDL's and outlives us: it shows nothing of ours.
    wl_surface_attach(surface_, nullptr, 0, 0);
    wl_surface_commit(surface_);
  }
  buffers_.clear();
  globals_.reset();
  if (display_) wl_display_flush(display_);
  if (queue_) wl_event_queue_destroy(queue_);
}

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
  for (Stretches& row : inside_) std::sort(row.begin(), row.end());
}

WaylandFrames::Buffer* WaylandFrames::freeBuffer() {
  wl_display_dispatch_queue_pending(display_, queue_);
  for (int tries = 0; tries < 3; ++tries) {
    for (auto& b : buffers_)
      if (!b->busy) return b.get();
    if (buffers_.size() < 2) break;
    // The compositor gives a buffer back once it has read it.
    if (wl_display_roundtrip_queue(display_, queue_) < 0) break;
  }
  if (buffers_.size() >= 4) return nullptr;  // never given back: no more memory for it
  auto b = makeBuffer(globals_->found.shm, w_, h_);
  if (!b) return nullptr;
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

SDL_Surface* WaylandFrames::begin() {
  drawing_ = freeBuffer();
  if (!drawing_) return nullptr;
  Buffer& b = *drawing_;
  if (front_ && front_ != drawing_) {
    // What the frames since this one's last changed, from the one shown.
    std::vector<SDL_Rect> copy = b.drawn ? b.stale : std::vector<SDL_Rect>{{0, 0, w_, h_}};
    const auto* from = static_cast<const std::uint8_t*>(front_->pixels);
    auto* to = static_cast<std::uint8_t*>(b.pixels);
    const SDL_Rect all{0, 0, w_, h_};
    for (SDL_Rect r : copy) {
      if (!SDL_IntersectRect(&r, &all, &r)) continue;
      for (int y = r.y; y < r.y + r.h; ++y) {
        const std::size_t at = (static_cast<std::size_t>(y) * w_ + r.x) * 4;
        std::memcpy(to + at, from + at, static_cast<std::size_t>(r.w) * 4);
      }
    }
    b.drawn = true;
  }
  b.stale.clear();
  return b.surface;
}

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
  const bool first = !front_;
  if (first) damage = {all};
  if (damage.empty() && !regionChanged_) return;
  for (const SDL_Rect& r : damage) makeOpaque(r, b);
  for (auto& other : buffers_)
    if (other.get() != &b)
      other->stale.insert(other->stale.end(), damage.begin(), damage.end());
  b.drawn = true;
  if (regionChanged_) {
    wl_region* region = wl_compositor_create_region(globals_->found.compositor);
    if (shape_.empty()) wl_region_add(region, 0, 0, w_ / scale_, h_ / scale_);
    for (const ShapeRect& r : shape_) {
      // In the surface's own coordinates: window pixels, rounded outwards.
      const int x0 = r.x / scale_, y0 = r.y / scale_;
      const int x1 = (r.x + r.w + scale_ - 1) / scale_, y1 = (r.y + r.h + scale_ - 1) / scale_;
      wl_region_add(region, x0, y0, x1 - x0, y1 - y0);
    }
    wl_surface_set_input_region(surface_, region);
    wl_region_destroy(region);
    regionChanged_ = false;
  }
  wl_surface_set_buffer_scale(surface_, scale_);
  wl_surface_attach(surface_, b.buffer, 0, 0);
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
  wl_surface_commit(surface_);
  b.busy = true;
  front_ = &b;
  wl_display_flush(display_);
  ++shown_;
}

int waylandOutputScale() {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return 0;
  Found f;
  wl_registry* registry = wl_display_get_registry(d);
  wl_registry_add_listener(registry, &kRegistryListener, &f);
  // The globals, then what each output tells of itself.
  if (wl_display_roundtrip(d) >= 0) wl_display_roundtrip(d);
  const int scale = f.maxScale;
  release(f);
  wl_registry_destroy(registry);
  wl_display_disconnect(d);
  return scale;
}

}  // namespace platform
