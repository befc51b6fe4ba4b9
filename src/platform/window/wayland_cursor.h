#pragma once
// The mouse cursor over the program's windows on Wayland, at the window's
// factor. SDL 2.26 gives the compositor its cursors at buffer scale 1 (the
// compositor enlarges them, blurred or blocky as its renderer has it); this
// gives it the picture drawn at the factor, on a surface of that buffer
// scale, through a pointer of the seat of our own: after SDL's own cursor,
// each time the pointer enters one of the program's surfaces, so that ours
// is the one shown. SDL's cursor stays as it was, the one shown where the
// compositor gives ours no place (no seat, no pointer).
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/window/wayland_frames.h"
#include "ui/cursor_image.h"

struct wl_pointer;
struct wl_surface;
struct wl_cursor_theme;

namespace platform {

class WaylandCursor {
 public:
  // For the program's windows on the display of `window`; nullptr when it is
  // no Wayland window or the compositor has no seat.
  static std::unique_ptr<WaylandCursor> make(SDL_Window* window);
  ~WaylandCursor();
  WaylandCursor(const WaylandCursor&) = delete;
  WaylandCursor& operator=(const WaylandCursor&) = delete;

  // From now on `picture` (straight RGBA, drawn at `scale` device pixels per
  // window pixel, its hotspot in those pixels), at buffer scale `scale`.
  // False when no buffer can be had for it.
  bool showPicture(const ui::CursorImage& picture, int scale);
  // SDL's cursor from now on: ours is not set again.
  void off() { buffer_ = nullptr; }
  // From now on the cursor theme's cursor of that name (the first of the
  // names, separated by spaces, that the theme has), at `scale` times the
  // theme's size, at buffer scale `scale`. False when the theme has none.
  bool showThemed(const char* names, int scale);
  // What the compositor told of the pointer: where it entered, the cursor is
  // set again.
  void update();
  // The cursor set again where the pointer is (SDL has just set its own).
  void again();
  // What was set last, for the trace: "picture:WxH@k", "theme:NAME:WxH@k".
  const std::string& what() const { return what_; }

  // Told by the pointer.
  void entered(std::uint32_t serial);
  void left();

 private:
  WaylandCursor() = default;
  void set();

  std::unique_ptr<WaylandGlobals> globals_;
  wl_pointer* pointer_ = nullptr;
  wl_surface* surface_ = nullptr;
  std::unique_ptr<WaylandBuffer> picture_;  // showPicture's
  wl_cursor_theme* theme_ = nullptr;
  int themeScale_ = 0;           // the factor theme_ was loaded for
  wl_buffer* buffer_ = nullptr;  // shown: picture_'s or the theme's
  int scale_ = 1;
  int hotX_ = 0, hotY_ = 0;  // in surface coordinates
  int w_ = 0, h_ = 0;        // the buffer's pixels
  bool inside_ = false;
  std::uint32_t serial_ = 0;
  bool fresh_ = false;  // entered since the last set
  std::string what_;
};

}  // namespace platform
