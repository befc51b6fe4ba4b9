#pragma once
// The face of a tooltip and of a note: the pale yellow ground, a one-pixel
// black frame and the text in the edit boxes' font.
#include <SDL.h>

#include <string>

#include "platform/draw/fonts.h"

namespace platform {

// The size of the tip for `text` in window pixels: the text in the edit
// boxes' font with a margin and a one-pixel frame.
SDL_Point tooltipSize(FontLibrary& fonts, const std::string& text);

class Painter;
// Draws a tip's face for `text` over `box` (its size from tooltipSize): the
// pale yellow ground, a one-pixel black frame and the text in black.
void drawTooltipFace(Painter& p, const SDL_Rect& box, const std::string& text);

}  // namespace platform
