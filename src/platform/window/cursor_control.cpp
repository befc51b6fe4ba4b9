/*
 * Chooses one SDL cursor from three pieces of state: busy, a screen-wide image and the control
 * under the mouse. Each setter updates its part and, unless busy, shows what wanted() picks; while
 * busy the change is only stored, and setBusy(false) brings it out.
 */
#include "platform/window/cursor_control.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// Each pixel a block of k x k, the hotspot at its block's corner.
ui::CursorImage enlarge(const ui::CursorImage& from, int k) {
  // At k = 2 a 16 x 16 image with hotspot (3, 5) becomes 32 x 32 with hotspot (6, 10), and target
  // columns 4 and 5 both copy source column 2.
  ui::CursorImage to;
  to.width = from.width * k;
  to.height = from.height * k;
  to.hotspotX = from.hotspotX * k;
  to.hotspotY = from.hotspotY * k;
  to.rgba.resize(static_cast<std::size_t>(to.width) * to.height * 4);
  for (int y = 0; y < to.height; ++y)
    for (int x = 0; x < to.width; ++x)
      std::copy_n(&from.rgba[(static_cast<std::size_t>(y / k) * from.width + x / k) * 4], 4,
                  &to.rgba[(static_cast<std::size_t>(y) * to.width + x) * 4]);
  return to;
}

}  // namespace

CursorControl::~CursorControl() {
  if (custom_) SDL_FreeCursor(custom_);
  if (arrow_) SDL_FreeCursor(arrow_);
  if (hand_) SDL_FreeCursor(hand_);
  if (wait_) SDL_FreeCursor(wait_);
}

void CursorControl::setScreenCursor(const ui::CursorImage* image) {
  screenWide_ = true;
  SDL_Cursor* made = nullptr;
  // The size test keeps enlarge() and SDL from reading past the end of rgba. An image that fails
  // leaves custom_ null, which shows the arrow.
  if (image && image->width > 0 && image->height > 0 && image->width <= 256 &&
      image->height <= 256 &&
      image->rgba.size() >= static_cast<std::size_t>(image->width) * image->height * 4) {
    const ui::CursorImage* shown = image;
    ui::CursorImage enlarged;
    if (scale_ > 1) {
      enlarged = enlarge(*image, scale_);
      shown = &enlarged;
    }
    // The surface borrows the pixels, so enlarged is declared outside the scaling block to outlive
    // it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(shown->rgba.data()), shown->width, shown->height, 32,
        shown->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (s) {
      made = SDL_CreateColorCursor(s, std::clamp(shown->hotspotX, 0, shown->width - 1),
                                   std::clamp(shown->hotspotY, 0, shown->height - 1));
      SDL_FreeSurface(s);
    }
  }
  // The old cursor is freed only after its successor has been shown, since it may be the one on
  // screen.
  SDL_Cursor* old = custom_;
  custom_ = made;
  if (!busy_) show(wanted());
  if (old) SDL_FreeCursor(old);
}

void CursorControl::setBusy(bool busy) {
  busy_ = busy;
  if (busy && !wait_) wait_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  show(busy && wait_ ? wait_ : wanted());
}

void CursorControl::hover(const ui::Control* c) {
  overHand_ = c && c->cursor() == ui::CursorShape::HandPoint;
  if (!busy_) show(wanted());
}

SDL_Cursor* CursorControl::wanted() {
  if (!screenWide_) return system(overHand_);
  return custom_ ? custom_ : system(false);
}

// System cursors are made on first use and kept in their slot until the destructor.
SDL_Cursor* CursorControl::system(bool hand) {
  SDL_Cursor*& slot = hand ? hand_ : arrow_;
  if (!slot) slot = SDL_CreateSystemCursor(hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
  return slot;
}

// A null cursor, from a failed creation, leaves the present one in place.
void CursorControl::show(SDL_Cursor* c) {
  if (c && c != current_) SDL_SetCursor(c);
  if (c) current_ = c;
}

}  // namespace platform
