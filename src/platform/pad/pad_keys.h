#pragma once
// A gamepad's buttons and its left stick as the keys the keyboard makes, so
// that one path serves both: A is Enter, B Backspace (the move back), X and
// Y H (a hint), Start Ctrl+N (a new game), Back F10 (the focus to the
// menu), the shoulder buttons Shift+Tab and Tab, the left stick's press I
// (the state of the game said), the right stick's press V (speech on and
// off), Guide Escape (the topmost panel closed), the D-pad and the stick the
// arrows. A direction held on the D-pad or the stick repeats its arrow. Each
// key says it came from a pad (KeyPress::pad), so that speech can name the
// pad's buttons.
#include <SDL.h>

#include <cstdint>
#include <optional>

#include "ui/controls.h"

namespace platform {

class PadKeys {
 public:
  // The stick moves no arrow until it leaves this much of its travel from the
  // centre, and keeps its direction until it is back within the smaller.
  static constexpr int kDeadZone = 16000, kReleaseZone = 10000;
  // A held direction repeats its arrow after this long, then this often.
  static constexpr std::int64_t kDelayMs = 400, kRepeatMs = 120;

  // A button went down at `now` (ms): the key it makes, if any.
  std::optional<ui::KeyPress> pressed(int button, std::int64_t now);
  // A button came up: a held direction of the D-pad stops.
  void released(int button);
  // An axis moved: the left stick's arrow when it leaves the dead zone or
  // turns to another direction.
  std::optional<ui::KeyPress> moved(int axis, int value, std::int64_t now);
  // The held direction's arrow again, when its time has come (repeat set).
  std::optional<ui::KeyPress> repeat(std::int64_t now);
  // When the next repeat is due (ms); -1 while no direction is held.
  std::int64_t due() const { return held_ ? next_ : -1; }
  // The controller went: nothing is held any more.
  void reset();

 private:
  enum class From { Pad, Stick };
  std::optional<ui::KeyPress> hold(ui::Key arrow, From from, std::int64_t now);
  // The stick's direction now, with the dead zone; nothing: at rest.
  std::optional<ui::Key> stickDirection() const;

  std::optional<ui::Key> held_;  // the arrow that repeats
  From from_ = From::Pad;
  int padButton_ = -1;  // the D-pad button holding it
  std::int64_t next_ = 0;
  int x_ = 0, y_ = 0;  // the left stick
  std::optional<ui::Key> stick_;
};

}  // namespace platform
