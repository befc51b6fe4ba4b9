#pragma once
// The control under the mouse and its tooltip: the hint shows once the mouse
// has rested on the control for a moment, goes when the mouse moves to
// another control, leaves the window or presses, and shows no more on that
// control after a press until the mouse moves off it.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/draw/fonts.h"
#include "platform/window/frame_trace.h"
#include "platform/window/tooltip_window.h"
#include "ui/controls.h"

namespace platform {

// How long the mouse must rest before the tooltip shows.
inline constexpr std::int64_t kTooltipDelayMs = 600;

class HoverTips {
 public:
  HoverTips(FontLibrary& fonts, const FrameTrace& trace)
      : fonts_(fonts), tipWindow_(fonts), trace_(trace) {}

  // The mouse at `at` (device pixels of the window), over control `c`
  // (nullptr: over none).
  void moved(const ui::Control* c, SDL_Point at);
  // The X server's motions drive the hover from the first one on: SDL's
  // own miss the first motion after a right-button release.
  void followX() { followsX_ = true; }
  bool followsX() const { return followsX_; }
  // A press of a mouse button or a key.
  void pressed();
  // The mouse left the window.
  void left();
  // Hides the tip whose control no longer shows or has no hint.
  void hideIfGone();
  // After a batch of events: shows the tip that is due. `window` is the
  // game window and `size` its size in device pixels, for when SDL knows
  // no screen.
  void showIfDue(SDL_Window* window, SDL_Point size);
  // When the tip is due (ms of SDL_GetTicks64); -1: none is.
  std::int64_t due() const { return due_; }
  void hide();
  // An SDL_SYSWMEVENT: redraws the tip when the X server lost its picture.
  void handle(const SDL_Event& event) { tipWindow_.handle(event); }

 private:
  // What the control's tip says: its hint; for an edit box without one
  // whose text does not fit in it (the server box's sample), that text.
  std::string tipText(const ui::Control* c) const;
  FontLibrary& fonts_;
  void show(SDL_Window* window, SDL_Point size, const std::string& text);
  void trace(const SDL_Rect& box) const;  // tells where the tip shows
  TooltipWindow tipWindow_;
  const FrameTrace& trace_;
  const ui::Control* hover_ = nullptr;
  bool shown_ = false;
  bool suppressed_ = false;  // after a press, until the mouse moves off
  bool followsX_ = false;
  std::int64_t due_ = -1;
  SDL_Point at_{0, 0};  // where the mouse rests, in the window
};

}  // namespace platform
