#pragma once
// The game's pictures: packed at the build into runs (assets/packed_picture.h)
// and drawn from them straight into a surface; and PNG files read into
// surfaces, for the window's icon.
#include <SDL.h>

#include <cstddef>
#include <optional>
#include <string>

#include "assets/assets.h"
#include "assets/packed_picture.h"

namespace platform {

// Decodes a PNG file's bytes into an ARGB8888 surface; nullptr if they are
// not a PNG file. The caller frees it.
SDL_Surface* decodePng(const void* data, std::size_t size);
// Loads an embedded PNG file (such as "icon/icon-32.png" or
// "pictures/skin.png") as an ARGB8888 surface; nullptr if it is missing or
// cannot be read. The caller frees it.
SDL_Surface* loadPictureSurface(const std::string& name);

// The packed picture to draw for `name` (a 1x picture such as
// "pictures/skin.png") at a factor: the one drawn for the largest factor that
// divides it ("pictures@2x/skin.runs" at 2 and at 4), else the 1x picture.
// `factor` tells which: its pixels per window pixel. nullopt when none.
std::optional<assets::PackedPicture> packedPictureFor(const std::string& name, int scale,
                                                      int& factor);

// Fills the rectangle of `target` with the colour (mapped for the target's
// format), inside its clip rectangle: as SDL_FillRect does, but through the
// cache, where what is drawn next over it will find it.
void fillRect(SDL_Surface* target, const SDL_Rect& r, Uint32 colour);

// Draws the picture with its upper-left corner at (x, y) of `target` (32 bits
// a pixel), each of its pixels a block of grow x grow, inside the target's
// clip rectangle. Where it is see-through the target keeps its pixels.
void drawPacked(const assets::PackedPicture& picture, SDL_Surface* target, int x, int y,
                int grow = 1);

}  // namespace platform
