#pragma once
// A painter drawing into a surface of its own, at a factor: what the window
// would show, read back pixel by pixel.
#include <SDL.h>

#include <cstddef>
#include <memory>

#include "platform/draw/fonts.h"
#include "platform/draw/painter.h"
#include "ui/form.h"

struct Canvas {
  Canvas(int w, int h, int scale = 1) {
    fonts.setScale(scale);
    surface = SDL_CreateRGBSurfaceWithFormat(0, w * scale, h * scale, 32, SDL_PIXELFORMAT_RGB888);
    painter = std::make_unique<platform::Painter>(surface, fonts);
  }
  ~Canvas() {
    painter.reset();
    SDL_FreeSurface(surface);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void draw(const ui::Form& form) { painter->draw(form); }
  // The pixel at device position (x, y), as 0xRRGGBB.
  Uint32 at(int x, int y) const {
    auto* row = static_cast<const Uint8*>(surface->pixels) +
                static_cast<std::ptrdiff_t>(y) * surface->pitch;
    return reinterpret_cast<const Uint32*>(row)[x] & 0x00FFFFFFu;
  }
  platform::FontLibrary fonts;
  SDL_Surface* surface = nullptr;
  std::unique_ptr<platform::Painter> painter;
};

// The pixels of an ARGB8888 surface, as a picture's PNG file holds them.
struct PixelsOf {
  SDL_Surface* argb;
  // Whether the pixel is the pure lime of the key (false outside).
  bool isLime(int x, int y) const {
    if (!argb || x < 0 || y < 0 || x >= argb->w || y >= argb->h) return false;
    auto* row =
        static_cast<const Uint8*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch;
    return (reinterpret_cast<const Uint32*>(row)[x] & 0x00FFFFFFu) == 0x0000FF00u;
  }
};
inline PixelsOf pixelsOf(SDL_Surface* argb) { return {argb}; }
