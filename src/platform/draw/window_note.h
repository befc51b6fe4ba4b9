#pragma once
// The notes over the game window (a dead end, a hint with no win): a box in
// the tooltips' style below the counters, drawn inside the window's outline
// and clear of every hole of both boards.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/draw/fonts.h"

namespace platform {

// How long a note shows.
inline constexpr std::int64_t kNoteMs = 3000;

// Where a note of `size` lies in the window: centred under the column of
// the menu and the counters, below the flags, and never left of x = 376
// (the Cross board ends at 372) nor right of x = 560 (the frame).
SDL_Rect placeNote(SDL_Point size);
// The box of the note `text`: the tooltip's size for it, placed.
SDL_Rect noteBox(FontLibrary& fonts, const std::string& text);

}  // namespace platform
