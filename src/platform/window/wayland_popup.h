#pragma once
// A picture above the game window on Wayland, as X11Popup is on X11: a
// subsurface of the window's own surface (wl_subsurface), placed in the
// window's coordinates, also partly beyond its edges, above it, taking no
// input (its input region is empty: clicks reach the window below), at the
// window's factor. It goes when it is destroyed.
#include <SDL.h>

#include <memory>

#include "platform/window/wayland_frames.h"

struct wl_subsurface;

namespace platform {

class WaylandPopup {
 public:
  // Shows `picture` (any 32-bit format with no alpha, device pixels) with its
  // upper-left corner at (x, y), device pixels of `owner`'s window at
  // `scale`; nullptr when `owner` is no Wayland window or the compositor has
  // no subsurfaces.
  static std::unique_ptr<WaylandPopup> show(SDL_Window* owner, int x, int y, SDL_Surface* picture,
                                            int scale);
  ~WaylandPopup();
  WaylandPopup(const WaylandPopup&) = delete;
  WaylandPopup& operator=(const WaylandPopup&) = delete;

 private:
  WaylandPopup() = default;
  std::unique_ptr<WaylandGlobals> globals_;
  std::unique_ptr<WaylandBuffer> buffer_;
  wl_surface* parent_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
};

}  // namespace platform
