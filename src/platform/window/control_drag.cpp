/*
 * Every handler notes the drag's picture, passes the event to drop_ in window pixels and answers
 * whether the picture differs afterwards. The answer therefore covers only the dragged picture,
 * not what a release did to the form.
 */
#include "platform/window/control_drag.h"

#include "platform/draw/scale.h"

namespace platform {

int ControlDrag::toWindow(int device) const { return toWindowPixels(device, scale_); }

bool ControlDrag::press(SDL_Point at, ui::MouseButton button) {
  const auto before = picture();
  drop_.mouseDown(toWindow(at.x), toWindow(at.y), button);
  return picture() != before;
}

bool ControlDrag::motion(const SDL_MouseMotionEvent& m) {
  const auto before = picture();
  if (m.state & SDL_BUTTON_LMASK)
    drop_.mouseMove(toWindow(m.x), toWindow(m.y));
  else
    drop_.cancel();
  return picture() != before;
}

bool ControlDrag::release(SDL_Point at, ui::MouseButton button) {
  const auto before = picture();
  drop_.mouseUp(toWindow(at.x), toWindow(at.y), button);
  return picture() != before;
}

}  // namespace platform
