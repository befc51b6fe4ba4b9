#pragma once
// The keyboard cursor's ring, drawn over the controls: an orange band with
// dark edges in the colours of the game's buttons, anti-aliased, round
// around a hole and a rounded bar around a wider box.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "ui/services.h"

namespace platform {

// The ring's picture for a box of w x h pixels, as straight-alpha ARGB
// pixels row by row: its outer edge is the largest rounded bar (a circle for
// a square) inside the box. At a factor the box is in device pixels and the
// bands are that many times as wide: the ring at the factor's size, drawn
// afresh.
std::vector<std::uint32_t> ringPixels(int w, int h, int scale = 1);

class KeyRingPainter {
 public:
  // Draws the ring of window pixels at `scale` device pixels each.
  explicit KeyRingPainter(SDL_Renderer* renderer, int scale = 1)
      : renderer_(renderer), scale_(scale) {}
  KeyRingPainter(const KeyRingPainter&) = delete;
  KeyRingPainter& operator=(const KeyRingPainter&) = delete;
  ~KeyRingPainter();

  void draw(const ui::Overlay::Ring& ring);

 private:
  SDL_Texture* texture(int w, int h);
  SDL_Renderer* renderer_;
  int scale_;
  std::map<std::pair<int, int>, SDL_Texture*> textures_;
};

}  // namespace platform
