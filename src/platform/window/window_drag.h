#pragma once
// Moving the game window by its skin: from a left press on the drag control
// until the button is released, the window follows the pointer. The X
// server's own pointer events drive the drag where there are any (SDL drops
// a motion whose window coordinates did not change, which is every motion
// that the window's move followed), SDL's motions elsewhere.
#include <SDL.h>

#include <optional>

#include "platform/window/frame_trace.h"

namespace platform {

// Where a dragged window goes (screen coordinates): where it was at the
// press, moved as far as the pointer has moved since.
SDL_Point dragPosition(SDL_Point windowAtPress, SDL_Point pointerAtPress, SDL_Point pointerNow);

class WindowDrag {
 public:
  // Tells "drag start", "drag end" and "drag ended by a motion without the
  // button" to `trace`.
  explicit WindowDrag(const FrameTrace& trace) : trace_(trace) {}

  bool active() const { return active_; }
  // Starts dragging `window` at a left press at `pressInWindow` (device
  // pixels). `pressOnScreen`, the same point on the screen, tells where the
  // window is, also right after a move that SDL has not heard of yet;
  // without it the pointer and the window now tell.
  void start(SDL_Window* window, SDL_Point pressInWindow, std::optional<SDL_Point> pressOnScreen);
  // An SDL_SYSWMEVENT during the drag: an X pointer event moves the window.
  // A motion without the left button held means the release was missed:
  // the drag is over, and the motion is no part of it.
  void xEvent(const SDL_Event& event);
  // An SDL motion over the window during the drag, unless X pointer events
  // drive it. Without the left button held it ends the drag.
  void motion(SDL_Window* window, const SDL_MouseMotionEvent& m);
  void end();
  // Moves the window where the last motion took it, once per batch of
  // events (also after the last motion of a drag that just ended).
  void moveWindow(SDL_Window* window);

 private:
  void follow(SDL_Point pointer);
  const FrameTrace& trace_;
  bool active_ = false;
  bool xDriven_ = false;  // the X server's pointer events drive the drag
  bool moved_ = false;    // a motion since the window last moved
  SDL_Point pointerAtPress_{0, 0}, windowAtPress_{0, 0}, to_{0, 0};
};

}  // namespace platform
