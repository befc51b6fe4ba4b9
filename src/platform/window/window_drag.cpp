/*
 * Keeps working out where the window should go apart from moving it: start() records where the
 * window and pointer were, xEvent() or motion() recompute the target through follow(), and
 * moveWindow() sends only the latest target. Once an X pointer event has been followed, motion()
 * stays shut out until the next start(), so two event sources never steer one drag.
 */
#include "platform/window/window_drag.h"

#include "platform/window/x11_window.h"

namespace platform {

namespace {

SDL_Point pointerOnScreen(SDL_Window* window) {
  SDL_Point p{0, 0};
  if (!x11PointerPosition(window, p.x, p.y)) SDL_GetGlobalMouseState(&p.x, &p.y);
  return p;
}

}  // namespace

SDL_Point dragPosition(SDL_Point windowAtPress, SDL_Point pointerAtPress, SDL_Point pointerNow) {
  // A window at x 100, pressed at 130 with the pointer now at 150, goes to 120. Counting from the
  // press means skipped motions add no error.
  return {windowAtPress.x + pointerNow.x - pointerAtPress.x,
          windowAtPress.y + pointerNow.y - pointerAtPress.y};
}

void WindowDrag::start(SDL_Window* window, SDL_Point pressInWindow,
                       std::optional<SDL_Point> pressOnScreen) {
  active_ = true;
  trace_.line("drag start");
  if (pressOnScreen) {
    pointerAtPress_ = *pressOnScreen;
    // A press at 500 on the screen and 20 in the window puts the window's left edge at 480.
    windowAtPress_ = {pressOnScreen->x - pressInWindow.x, pressOnScreen->y - pressInWindow.y};
  } else {
    pointerAtPress_ = pointerOnScreen(window);
    SDL_GetWindowPosition(window, &windowAtPress_.x, &windowAtPress_.y);
  }
  to_ = windowAtPress_;
  moved_ = false;
  xDriven_ = false;
  SDL_CaptureMouse(SDL_TRUE);
}

void WindowDrag::xEvent(const SDL_Event& event) {
  SDL_Point pointer{0, 0};
  bool leftDown = true;
  if (!active_ || !x11PointerEvent(event, pointer.x, pointer.y, leftDown)) return;
  if (!leftDown && x11EventKind(event) == XEventKind::Motion) {
    trace_.line("drag ended by a motion without the button");
    end();
    return;
  }
  xDriven_ = true;
  // A button event moves the target too, and moved_ outlives end(), so the release point still
  // reaches moveWindow().
  follow(pointer);
  if (!leftDown) end();
}

void WindowDrag::motion(SDL_Window* window, const SDL_MouseMotionEvent& m) {
  if (!active_ || xDriven_) return;
  if (!(m.state & SDL_BUTTON_LMASK)) return end();
  follow(pointerOnScreen(window));
}

void WindowDrag::end() {
  trace_.line("drag end");
  active_ = false;
  SDL_CaptureMouse(SDL_FALSE);
}

void WindowDrag::moveWindow(SDL_Window* window) {
  if (!moved_) return;
  moved_ = false;
  if (!moveX11Window(window, to_.x, to_.y)) SDL_SetWindowPosition(window, to_.x, to_.y);
}

void WindowDrag::follow(SDL_Point pointer) {
  to_ = dragPosition(windowAtPress_, pointerAtPress_, pointer);
  moved_ = true;
}

}  // namespace platform
