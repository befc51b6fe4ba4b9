#pragma once
// The keyboard's ring, drawn over the controls: an orange band and a white
// line between dark edges (two tones, so that it shows on orange controls
// too), anti-aliased, round around a hole, a rounded bar around a wider box,
// or a box with rounded corners.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "ui/services.h"

namespace platform {

// The ring's picture for a box of w x h pixels, as straight-alpha ARGB
// pixels row by row: its outer edge is the largest rounded bar (a circle for
// a square) inside the box, or with `radius` from 0 on the box with corners
// of that radius (at most half the shorter side). At a factor the box and
// the radius are in device pixels and the bands are that many times as
// wide: the ring at the factor's size, drawn afresh.
std::vector<std::uint32_t> ringPixels(int w, int h, int scale = 1, int radius = -1);

class KeyRingPainter {
 public:
  // Draws the ring of window pixels at `scale` device pixels each.
  explicit KeyRingPainter(int scale = 1) : scale_(scale) {}
  KeyRingPainter(const KeyRingPainter&) = delete;
  KeyRingPainter& operator=(const KeyRingPainter&) = delete;
  ~KeyRingPainter();

  // Into `target`, whose pixel (0, 0) is the window's device pixel `origin`,
  // inside its clip rectangle.
  void draw(const ui::Overlay::Ring& ring, SDL_Surface* target, SDL_Point origin = {0, 0});

 private:
  SDL_Surface* picture(int w, int h, int radius);
  int scale_;
  std::map<std::tuple<int, int, int>, SDL_Surface*> pictures_;
};

}  // namespace platform
