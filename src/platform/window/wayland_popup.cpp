#include "platform/window/wayland_popup.h"

#include <wayland-client.h>

#include <cstdint>

namespace platform {

std::unique_ptr<WaylandPopup> WaylandPopup::show(SDL_Window* owner, int x, int y,
                                                 SDL_Surface* picture, int scale) {
  wl_display* display = nullptr;
  std::unique_ptr<WaylandPopup> p(new WaylandPopup);
  if (!picture || scale < 1 || !waylandSurfaceOf(owner, display, p->parent_)) return nullptr;
  p->globals_ = WaylandGlobals::make(display);
  if (!p->globals_ || !p->globals_->subcompositor) return nullptr;
  // Whole window pixels: the buffer's size is a multiple of its scale.
  const int w = (picture->w + scale - 1) / scale * scale,
            h = (picture->h + scale - 1) / scale * scale;
  p->buffer_ = WaylandBuffer::make(p->globals_->shm, w, h);
  if (!p->buffer_) return nullptr;
  SDL_FillRect(p->buffer_->surface, nullptr, 0);
  SDL_Surface* copy = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0);
  if (!copy) return nullptr;
  SDL_BlitSurface(copy, nullptr, p->buffer_->surface, nullptr);
  SDL_FreeSurface(copy);
  auto* px = static_cast<std::uint32_t*>(p->buffer_->pixels);
  for (int row = 0; row < picture->h; ++row)
    for (int col = 0; col < picture->w; ++col) px[row * w + col] |= 0xff000000u;

  p->surface_ = wl_compositor_create_surface(p->globals_->compositor);
  p->subsurface_ =
      wl_subcompositor_get_subsurface(p->globals_->subcompositor, p->surface_, p->parent_);
  wl_subsurface_set_position(p->subsurface_, x / scale, y / scale);
  wl_subsurface_place_above(p->subsurface_, p->parent_);
  wl_subsurface_set_desync(p->subsurface_);
  wl_region* none = wl_compositor_create_region(p->globals_->compositor);
  wl_surface_set_input_region(p->surface_, none);
  wl_region_destroy(none);
  wl_surface_set_buffer_scale(p->surface_, scale);
  wl_surface_attach(p->surface_, p->buffer_->buffer, 0, 0);
  wl_surface_damage(p->surface_, 0, 0, w / scale, h / scale);
  wl_surface_commit(p->surface_);
  // The place and the stacking take effect with the window's next commit;
  // the window's own picture stays as it is (and nothing of it is opaque,
  // whatever SDL said of it since its last frame).
  wl_surface_set_opaque_region(p->parent_, nullptr);
  wl_surface_commit(p->parent_);
  wl_display_flush(display);
  return p;
}

WaylandPopup::~WaylandPopup() {
  if (subsurface_) wl_subsurface_destroy(subsurface_);
  if (surface_) wl_surface_destroy(surface_);
  buffer_.reset();
  if (parent_ && globals_) {  // gone from the screen
    wl_surface_set_opaque_region(parent_, nullptr);
    wl_surface_commit(parent_);
  }
  globals_.reset();
}

}  // namespace platform
