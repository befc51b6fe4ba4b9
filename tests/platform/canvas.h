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
    renderer = SDL_CreateSoftwareRenderer(surface);
    painter = std::make_unique<platform::Painter>(renderer, fonts);
  }
  ~Canvas() {
    painter.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void draw(const ui::Form& form) {
    painter->draw(form);
    SDL_RenderPresent(renderer);
  }
  // The pixel at device position (x, y), as 0xRRGGBB.
  Uint32 at(int x, int y) const {
    auto* row = static_cast<const Uint8*>(surface->pixels) +
                static_cast<std::ptrdiff_t>(y) * surface->pitch;
    return reinterpret_cast<const Uint32*>(row)[x] & 0x00FFFFFFu;
  }
  platform::FontLibrary fonts;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<platform::Painter> painter;
};

// The pixels of an ARGB8888 surface, as the painter reads a picture's.
inline platform::PixelView pixelsOf(SDL_Surface* argb) {
  return {static_cast<const Uint32*>(argb->pixels), argb->w, argb->h, argb->pitch};
}
