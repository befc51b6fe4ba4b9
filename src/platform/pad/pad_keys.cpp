/*
 * Turns a gamepad's button and stick events into key presses marked as the pad's. The D-pad and
 * the stick share one held arrow, set by hold() together with its source and the time of its next
 * repeat, so the latest direction replaces the one before. A release ends the hold only when it
 * comes from the source that set it. The caller gives the time, from one clock throughout, and
 * asks repeat() for the further arrows.
 */
#include "platform/pad/pad_keys.h"

#include <cstdlib>

namespace platform {

namespace {

ui::KeyPress press(ui::Key k, char letter = 0, bool shift = false, bool ctrl = false) {
  ui::KeyPress p;
  p.key = k;
  p.letter = letter;
  p.shift = shift;
  p.ctrl = ctrl;
  p.pad = true;
  return p;
}

std::optional<ui::Key> dpadArrow(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return ui::Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return ui::Key::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return ui::Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return ui::Key::Down;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<ui::KeyPress> PadKeys::pressed(int button, std::int64_t now) {
  if (std::optional<ui::Key> arrow = dpadArrow(button)) {
    std::optional<ui::KeyPress> k = hold(*arrow, From::Pad, now);
    padButton_ = button;
    return k;
  }
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return press(ui::Key::Enter);
    case SDL_CONTROLLER_BUTTON_B:
      return press(ui::Key::Backspace);
    case SDL_CONTROLLER_BUTTON_X:
    case SDL_CONTROLLER_BUTTON_Y:
      return press(ui::Key::Letter, 'h');
    case SDL_CONTROLLER_BUTTON_START:
      return press(ui::Key::Letter, 'n', false, true);
    case SDL_CONTROLLER_BUTTON_BACK:
      return press(ui::Key::F10);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return press(ui::Key::Tab, 0, true);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return press(ui::Key::Tab);
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return press(ui::Key::Letter, 'i');
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return press(ui::Key::Letter, 'v');
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return press(ui::Key::Escape);
    default:
      return std::nullopt;
  }
}

void PadKeys::released(int button) {
  // With Left then Right pressed, letting go of Left leaves Right repeating, since padButton_
  // names the later one.
  if (held_ && from_ == From::Pad && button == padButton_) held_.reset();
}

std::optional<ui::Key> PadKeys::stickDirection() const {
  const int ax = std::abs(x_), ay = std::abs(y_);
  // Two thresholds keep a stick near the edge from flickering: from rest 12000 gives nothing, but
  // after 17000 it still counts as held, until both axes are below 10000.
  const int zone = stick_ ? kReleaseZone : kDeadZone;
  if (ax < zone && ay < zone) return std::nullopt;
  // An exact diagonal counts as horizontal.
  if (ax >= ay) return x_ < 0 ? ui::Key::Left : ui::Key::Right;
  return y_ < 0 ? ui::Key::Up : ui::Key::Down;
}

std::optional<ui::KeyPress> PadKeys::moved(int axis, int value, std::int64_t now) {
  if (axis == SDL_CONTROLLER_AXIS_LEFTX)
    x_ = value;
  else if (axis == SDL_CONTROLLER_AXIS_LEFTY)
    y_ = value;
  else
    return std::nullopt;
  const std::optional<ui::Key> d = stickDirection();
  // The stick sends many events while it stays in one direction; stopping here keeps them from
  // making more arrows or putting off the repeat.
  if (d == stick_) return std::nullopt;
  stick_ = d;
  if (!d) {
    // A stick coming to rest must not stop an arrow the D-pad holds.
    if (held_ && from_ == From::Stick) held_.reset();
    return std::nullopt;
  }
  return hold(*d, From::Stick, now);
}

std::optional<ui::KeyPress> PadKeys::hold(ui::Key arrow, From from, std::int64_t now) {
  held_ = arrow;
  from_ = from;
  // Held from 1000, the arrow first repeats at 1400, then at 1520 if asked on time.
  next_ = now + kDelayMs;
  return press(arrow);
}

std::optional<ui::KeyPress> PadKeys::repeat(std::int64_t now) {
  if (!held_ || now < next_) return std::nullopt;
  // One arrow per turn of the loop, however long it slept.
  next_ = now + kRepeatMs;
  ui::KeyPress p = press(*held_);
  p.repeat = true;
  return p;
}

void PadKeys::reset() {
  held_.reset();
  stick_.reset();
  x_ = y_ = 0;
  padButton_ = -1;
}

}  // namespace platform
