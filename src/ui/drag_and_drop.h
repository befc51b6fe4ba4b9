#pragma once
// Dragging a control onto another with the left button: a peg onto its hole.
//
// A left press on a control marked draggable, a move of the pointer of
// kThreshold window pixels or more from the press (in either axis), and a
// release over a control marked as a drop target play the two clicks that
// the same move takes by clicking: the click on the dragged control at the
// press point (none for a control that only carries: see
// Control::setDraggable), then a press and a release at the release point, both
// through the form's own hit test, so every handler runs as it would for
// those two clicks. Every other release is the form's own: over the pressed
// control it is a click (a shaky click, or a drag that came back), anywhere
// else nothing. Until the drop the dragged control stays where it is; only
// its picture follows the pointer, which the platform draws over the
// controls.
#include <optional>

#include "ui/form.h"

namespace ui {

class DragAndDrop {
 public:
  // Window pixels the pointer must move from the press, in either axis,
  // before a press on a draggable control becomes a drag.
  static constexpr int kThreshold = 4;

  explicit DragAndDrop(Form& form) : form_(form) {}

  // The form's mouse input in window coordinates, with the drag around it:
  // a press and a release go on to the form, a release over a drop target
  // after a drag becomes the two clicks.
  void mouseDown(int x, int y, MouseButton button = MouseButton::Left);
  void mouseMove(int x, int y);
  void mouseUp(int x, int y, MouseButton button = MouseButton::Left);
  // Forgets the drag without a drop (its release will not come); the form
  // keeps its press.
  void cancel() { carried_ = nullptr; }

  // While a drag shows: the dragged control, and where its picture goes
  // (its upper-left corner in window coordinates), moved from the control's
  // place as far as the pointer has moved since the press.
  // A control that only carries (the mark over a chosen peg) carries the
  // image it lies on, of its own place and size: that image's picture goes
  // with it, and neither shows at its place meanwhile.
  struct Picture {
    const Control* control = nullptr;
    int left = 0, top = 0;
    const Control* carried = nullptr;
    friend bool operator==(const Picture&, const Picture&) = default;
  };
  std::optional<Picture> picture() const;

 private:
  Form& form_;
  Control* carried_ = nullptr;  // the draggable control the left press is on
  bool dragging_ = false;       // the pointer has gone past the threshold
  int pressX_ = 0, pressY_ = 0, x_ = 0, y_ = 0;
};

}  // namespace ui
