#pragma once
// A small window of the X server's own that no window manager handles (an
// override-redirect window, as desktop toolkits make for tooltips): it shows
// a picture at a place on the screen, above the windows there, takes neither
// the keyboard focus nor any input, and goes when it is destroyed. SDL does
// not know of it, so it never becomes SDL's window for focus or wake-ups.
#include <SDL.h>

#include <cstdint>
#include <memory>

namespace platform {

class X11Popup {
 public:
  // The pixel format the popup's pictures must have on the display of
  // `owner`; SDL_PIXELFORMAT_UNKNOWN when `owner` is no X11 window or the
  // screen's visual is not one of 32-bit pixels.
  static std::uint32_t pixelFormat(SDL_Window* owner);
  // Shows `picture` (in pixelFormat()) with its upper-left corner at screen
  // point (x, y) on the display of `owner`; nullptr when it cannot.
  static std::unique_ptr<X11Popup> show(SDL_Window* owner, int x, int y, SDL_Surface* picture);
  ~X11Popup();
  X11Popup(const X11Popup&) = delete;
  X11Popup& operator=(const X11Popup&) = delete;

  // For an SDL_SYSWMEVENT: draws the picture again when the event is an
  // exposure of this popup.
  void handle(const SDL_Event& event);

  struct Parts;

 private:
  explicit X11Popup(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace platform
