/*
 * Chooses between the arrow, the hand, the wait cursor and the game's own from three flags: busy
 * first, then screen-wide, then hover. The setters update their flag and pass the choice to
 * show(), which sets it in SDL and then lets showOnWayland() lay an enlarged one over it where
 * there is a Wayland helper and the scale is above 1. current_ holds the handle shown last, and
 * showOnWayland() compares it with the others to know which picture to give. System cursors are
 * made at first use and kept until the destructor.
 */
#include "platform/window/cursor_control.h"

#include <algorithm>
#include <cstdint>

#include "platform/window/wayland_driver.h"

namespace platform {

namespace {

// Each pixel a block of k x k, the hotspot at its block's corner.
ui::CursorImage enlarge(const ui::CursorImage& from, int k) {
  ui::CursorImage to;
  to.width = from.width * k;
  to.height = from.height * k;
  to.hotspotX = from.hotspotX * k;
  to.hotspotY = from.hotspotY * k;
  to.rgba.resize(static_cast<std::size_t>(to.width) * to.height * 4);
  // Integer division finds the source pixel: with k = 2, target columns 0 and 1 both copy source
  // column 0.
  for (int y = 0; y < to.height; ++y)
    for (int x = 0; x < to.width; ++x)
      std::copy_n(&from.rgba[(static_cast<std::size_t>(y / k) * from.width + x / k) * 4], 4,
                  &to.rgba[(static_cast<std::size_t>(y) * to.width + x) * 4]);
  return to;
}

}  // namespace

CursorControl::~CursorControl() {
  wayland_.reset();
  if (custom_) SDL_FreeCursor(custom_);
  if (arrow_) SDL_FreeCursor(arrow_);
  if (hand_) SDL_FreeCursor(hand_);
  if (wait_) SDL_FreeCursor(wait_);
}

void CursorControl::setScale(int scale) {
  const bool changed = scale != scale_;
  scale_ = scale;
  // custom_ keeps the scale it was made at, so off Wayland a new scale reaches the game's cursor
  // with the next setScreenCursor().
  if (changed) showOnWayland();  // the window went onto an output of another scale
}

void CursorControl::useWayland(SDL_Window* window, std::function<void(const std::string&)> told) {
  wayland_ = WaylandCursor::make(window);
  told_ = std::move(told);
  showOnWayland();
}

void CursorControl::update() {
  if (wayland_) wayland_->update();
}

void CursorControl::entered() {
  if (wayland_ && current_ && scale_ > 1) wayland_->again();
}

// Needs image_ to be set. The surface borrows the pixels instead of copying them, so `enlarged`
// has to live until the surface is freed.
SDL_Cursor* CursorControl::makeCustom(int scale) const {
  const ui::CursorImage* shown = &*image_;
  ui::CursorImage enlarged;
  if (scale > 1) {
    enlarged = enlarge(*image_, scale);
    shown = &enlarged;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(shown->rgba.data()),
                                                      shown->width, shown->height, 32,
                                                      shown->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  // SDL refuses a hotspot outside the picture, so it is clamped to the last row and column.
  SDL_Cursor* made = SDL_CreateColorCursor(s, std::clamp(shown->hotspotX, 0, shown->width - 1),
                                           std::clamp(shown->hotspotY, 0, shown->height - 1));
  SDL_FreeSurface(s);
  return made;
}

void CursorControl::setScreenCursor(const ui::CursorImage* image) {
  // Stays set even for a null or unusable image: the arrow then covers the whole window and
  // hovering no longer brings the hand.
  screenWide_ = true;
  image_.reset();
  if (image && image->width > 0 && image->height > 0 && image->width <= 256 &&
      image->height <= 256 &&
      image->rgba.size() >= static_cast<std::size_t>(image->width) * image->height * 4)
    image_ = *image;
  // SDL's Wayland cursors are of the surface's own pixels: the compositor
  // enlarges them (ours, at the factor, go over them).
  SDL_Cursor* made = image_ ? makeCustom(onWayland() ? 1 : scale_) : nullptr;
  // The old cursor is freed after show() has moved on, since it may be the one on screen. Being
  // still alive, it also cannot share its address with the new one, which show() would take for no
  // change.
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
  // While busy the hover is just recorded; setBusy(false) then shows what it asks for.
  if (!busy_) show(wanted());
}

SDL_Cursor* CursorControl::wanted() {
  if (!screenWide_) return system(overHand_);
  return custom_ ? custom_ : system(false);
}

SDL_Cursor* CursorControl::system(bool hand) {
  // A reference, so the new cursor lands in the member; after a failure the slot stays null and
  // the next call tries again.
  SDL_Cursor*& slot = hand ? hand_ : arrow_;
  if (!slot) slot = SDL_CreateSystemCursor(hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
  return slot;
}

void CursorControl::show(SDL_Cursor* c) {
  if (!c || c == current_) return;
  SDL_SetCursor(c);
  current_ = c;
  showOnWayland(false);
}

void CursorControl::showOnWayland(bool sdlAgain) {
  if (!wayland_ || !current_) return;
  bool ours = false;
  if (scale_ > 1) {  // at 1 SDL's are the compositor's pixels already
    if (current_ == custom_ && image_)
      ours = wayland_->showPicture(enlarge(*image_, scale_), scale_);
    else if (current_ == wait_)
      ours = wayland_->showThemed("wait watch", scale_);
    else if (current_ == hand_)
      ours = wayland_->showThemed("pointer hand2 hand1", scale_);
    else if (current_ == arrow_)
      ours = wayland_->showThemed("default left_ptr", scale_);
  }
  if (ours) {
    if (told_) told_(wayland_->what());
    return;
  }
  wayland_->off();
  // show() passes false because it has just set this cursor itself.
  if (sdlAgain) SDL_SetCursor(current_);  // SDL's own again, over what was ours
}

}  // namespace platform
