#pragma once
// The hint of the control under the resting mouse, shown as desktop toolkits
// show tooltips: in a small popup window of its own above the game window, so
// that the game window's shape never cuts it, placed below the pointer (above
// it when there is no room) and kept within the screen. The popup takes no
// input: clicks and motions over it reach what lies below, and showing or
// hiding it never redraws the game window.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/draw/fonts.h"
#include "platform/window/wayland_popup.h"
#include "platform/window/x11_popup.h"

namespace platform {

// Where a tip of `size` goes for the pointer at `pointer` (screen
// coordinates): its left edge at the pointer, its top 20 pixels below the
// pointer or, where the screen ends below, right above it; moved left or
// down as far as needed to lie within `screen`. At a factor the distances
// from the pointer are that many times as long (the size is the device's).
SDL_Rect placeTooltip(SDL_Point size, SDL_Point pointer, const SDL_Rect& screen, int scale = 1);

class TooltipWindow {
 public:
  explicit TooltipWindow(FontLibrary& fonts) : fonts_(fonts) {}

  // Shows `text` for the pointer at `pointer` on the screen `screen`, on the
  // display of `owner` (replacing a tip that shows), at the factor of the
  // font library. On Wayland, where a window knows nothing of the screen,
  // `pointer` and `screen` are in the window's device pixels and the tip is a
  // subsurface of the window. Shows nothing where no popup can be made.
  void show(SDL_Window* owner, const std::string& text, SDL_Point pointer, const SDL_Rect& screen);
  void hide() {
    popup_.reset();
    waylandPopup_.reset();
  }
  bool shown() const { return popup_ || waylandPopup_; }
  // The shown tip's place on the screen.
  const SDL_Rect& box() const { return box_; }
  // For an SDL_SYSWMEVENT: redraws the tip when the X server lost its picture.
  void handle(const SDL_Event& event) {
    if (popup_) popup_->handle(event);
  }

 private:
  FontLibrary& fonts_;
  std::unique_ptr<X11Popup> popup_;
  std::unique_ptr<WaylandPopup> waylandPopup_;
  SDL_Rect box_{0, 0, 0, 0};
};

}  // namespace platform
