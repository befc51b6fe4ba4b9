#pragma once
// Dragging a control of the form onto another (a peg onto its hole) from the
// window's mouse events: each point, in device pixels of the window, is
// divided into window pixels as every click is, and ui::DragAndDrop decides
// what a release does. A motion without the left button held ends a drag
// whose release never came (an error box took it).
#include <SDL.h>

#include <optional>

#include "ui/drag_and_drop.h"
#include "ui/form.h"

namespace platform {

class ControlDrag {
 public:
  ControlDrag(ui::Form& form, int scale) : drop_(form), scale_(scale) {}

  // A press, a motion and a release of a mouse button at a point of the
  // window in device pixels; the press and the release go on to the form.
  // Each tells whether the dragged picture changed: a redraw is due.
  bool press(SDL_Point at, ui::MouseButton button);
  bool motion(const SDL_MouseMotionEvent& m);
  bool release(SDL_Point at, ui::MouseButton button);

  // The dragged control's picture and its place in window pixels, while a
  // drag shows.
  std::optional<ui::DragAndDrop::Picture> picture() const { return drop_.picture(); }

 private:
  int toWindow(int device) const;
  ui::DragAndDrop drop_;
  int scale_;
};

}  // namespace platform
