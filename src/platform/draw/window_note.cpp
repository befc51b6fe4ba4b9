#include "platform/draw/window_note.h"

#include <algorithm>

#include "platform/draw/tip_face.h"

namespace platform {

namespace {

constexpr int kColumnCentre = 463;  // the menu, the save-score button and the counters
constexpr int kTop = 338;           // below the flags (the lower ends at 332)
constexpr int kLeftmost = 376;
constexpr int kRightmost = 560;

}  // namespace

SDL_Rect placeNote(SDL_Point size) {
  const int w = std::min(size.x, kRightmost - kLeftmost);
  const int left = std::clamp(kColumnCentre - w / 2, kLeftmost, kRightmost - w);
  return {left, kTop, w, size.y};
}

SDL_Rect noteBox(FontLibrary& fonts, const std::string& text) {
  return placeNote(tooltipSize(fonts, text));
}

}  // namespace platform
