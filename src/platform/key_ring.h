#pragma once
// The keyboard cursor's ring, drawn over the controls: an orange band with
// dark edges in the colours of the game's buttons, anti-aliased, round
// around a hole and a rounded bar around a wider box.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "ui/form.h"

namespace platform {

// The ring's picture for a box of w x h pixels, as straight-alpha ARGB
// pixels row by row: its outer edge is the largest rounded bar (a circle for
// a square) inside the box.
std::vector<std::uint32_t> ringPixels(int w, int h);

class KeyRingPainter {
 public:
  explicit KeyRingPainter(SDL_Renderer* renderer) : renderer_(renderer) {}
  KeyRingPainter(const KeyRingPainter&) = delete;
  KeyRingPainter& operator=(const KeyRingPainter&) = delete;
  ~KeyRingPainter();

  void draw(const ui::Form::Ring& ring);

 private:
  SDL_Texture* texture(int w, int h);
  SDL_Renderer* renderer_;
  std::map<std::pair<int, int>, SDL_Texture*> textures_;
};

}  // namespace platform
