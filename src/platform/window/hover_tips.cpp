#include "platform/window/hover_tips.h"

#include <cstdio>

#include "platform/window/wayland_frames.h"
#include "platform/window/x11_window.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace platform {

namespace {
std::int64_t now() { return static_cast<std::int64_t>(SDL_GetTicks64()); }
}  // namespace

std::string HoverTips::tipText(const ui::Control* c) const {
  if (!c) return {};
  if (!c->hint().empty() || c->kind() != ui::Kind::Edit) return c->hint();
  const auto& box = static_cast<const ui::EditBox&>(*c);
  const int room = box.width() - 4 - ui::EditBox::kTextLeft - 2;
  if (box.form().focused() == &box || box.text().empty() ||
      fonts_.textWidth("", ui::EditBox::kFontPx, false, box.text()) <= room)
    return {};
  return box.text();
}

void HoverTips::moved(const ui::Control* c, SDL_Point at) {
  if (c != hover_) {
    hover_ = c;
    suppressed_ = false;
    hide();
    due_ = -1;
  }
  if (!shown_ && !suppressed_ && !tipText(hover_).empty()) {
    at_ = at;
    due_ = now() + kTooltipDelayMs;  // the mouse must rest
  }
}

void HoverTips::pressed() {
  hide();
  suppressed_ = true;
  due_ = -1;
}

void HoverTips::left() {
  hide();
  due_ = -1;
  hover_ = nullptr;
}

void HoverTips::hideIfGone() {
  if (shown_ && (!hover_ || !hover_->showing() || tipText(hover_).empty())) hide();
}

void HoverTips::showIfDue(SDL_Window* window, SDL_Point size) {
  if (due_ < 0 || now() < due_) return;
  due_ = -1;
  if (hover_ && hover_->showing() && !tipText(hover_).empty()) show(window, size, tipText(hover_));
}

void HoverTips::hide() {
  shown_ = false;
  tipWindow_.hide();  // the game window itself does not change
}

void HoverTips::show(SDL_Window* window, SDL_Point size, const std::string& text) {
  // Where the pointer rests on the screen, and that screen.
  SDL_Point at{0, 0};
  wl_display* wayland = nullptr;
  wl_surface* surface = nullptr;
  if (waylandSurfaceOf(window, wayland, surface)) {
    // On Wayland in the window's device pixels, below the pointer as on X11,
    // beyond the window's edges where it reaches them: the compositor does
    // not tell where the window lies on its output, so no edge of an output
    // moves the tip.
    constexpr int kFar = 1 << 20;
    shown_ = true;
    tipWindow_.show(window, text, at_, {-kFar, -kFar, 2 * kFar + size.x, 2 * kFar + size.y});
    trace(tipWindow_.box());
    return;
  }
  if (!x11PointerPosition(window, at.x, at.y)) {
    SDL_GetWindowPosition(window, &at.x, &at.y);
    at.x += at_.x;
    at.y += at_.y;
  }
  SDL_Rect screen{0, 0, 0, 0};
  int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0) {
    SDL_GetWindowPosition(window, &screen.x, &screen.y);
    screen.w = size.x;
    screen.h = size.y;
  }
  shown_ = true;
  tipWindow_.show(window, text, at, screen);
  trace(tipWindow_.box());
}

void HoverTips::trace(const SDL_Rect& b) const {
  if (trace_.on())
    std::fprintf(stderr, "tiberlund-trace tip at %d,%d size %dx%d\n", b.x, b.y, b.w, b.h);
}

}  // namespace platform
