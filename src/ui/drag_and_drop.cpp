#include "ui/drag_and_drop.h"

#include <cstdlib>

namespace ui {

void DragAndDrop::mouseDown(int x, int y, MouseButton button) {
  form_.mouseDown(x, y, button);
  if (button != MouseButton::Left) return;
  Control* hit = form_.hitTest(x, y);
  carried_ = hit && hit->draggable() ? hit : nullptr;
  dragging_ = false;
  pressX_ = x_ = x;
  pressY_ = y_ = y;
}

void DragAndDrop::mouseMove(int x, int y) {
  if (!carried_) return;
  x_ = x;
  y_ = y;
  if (std::abs(x - pressX_) >= kThreshold || std::abs(y - pressY_) >= kThreshold) dragging_ = true;
}

void DragAndDrop::mouseUp(int x, int y, MouseButton button) {
  if (button != MouseButton::Left || !carried_) return form_.mouseUp(x, y, button);
  Control* carried = carried_;
  const bool dragged = dragging_;
  carried_ = nullptr;
  const Control* target = form_.hitTest(x, y);
  // The press's click must still be one: the dragged control still shows
  // at the press point, and nothing has come over it there.
  if (dragged && target && target != carried && target->dropTarget() &&
      form_.hitTest(pressX_, pressY_) == carried) {
    // The press's own click, or for a control that only carries, a release
    // away from it, which clicks nothing.
    if (carried->clicksOnDrop())
      form_.mouseUp(pressX_, pressY_);
    else
      form_.mouseUp(x, y);
    form_.click(x, y);
    return;
  }
  form_.mouseUp(x, y, button);
}

namespace {

// The showing image below `c` (created before it) with c's place and size.
const Control* lyingUnder(const Control& c) {
  const Control* under = nullptr;
  for (const Control* s : c.parent()->children()) {
    if (s == &c) break;
    if (s->kind() == Kind::Image && s->visible() && s->left() == c.left() && s->top() == c.top() &&
        s->width() == c.width() && s->height() == c.height())
      under = s;
  }
  return under;
}

}  // namespace

std::optional<DragAndDrop::Picture> DragAndDrop::picture() const {
  if (!carried_ || !dragging_ || !carried_->showing()) return std::nullopt;
  return Picture{carried_, carried_->windowLeft() + x_ - pressX_,
                 carried_->windowTop() + y_ - pressY_,
                 carried_->clicksOnDrop() || !carried_->parent() ? nullptr : lyingUnder(*carried_)};
}

}  // namespace ui
