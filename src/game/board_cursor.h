#pragma once
// The keyboard cursor on the active board: which hole it is on, how the
// arrow keys move it over the holes, and the ring that shows it.
#include <vector>

#include "core/context.h"
#include "game/boards.h"

namespace game {

enum class Step { Left, Right, Up, Down };

// The hole one step leads to from hole `from` (1-based) of a board whose
// holes lie at `holes` (their left and top, in order). On the Cross a step
// follows the hole's row or column; on the Triangle Left and Right follow
// the row, Up and Down go to the nearest hole of the next row, of two as
// near the one to the left going down and the one to the right going up (so
// Up takes Down back). At an edge the cursor stays: `from` is returned.
int nextHole(Board board, const std::vector<Place>& holes, int from, Step step);
// The hole nearest the centre of the box around all holes (the lower number
// of two as near).
int centreHole(const std::vector<Place>& holes);

class BoardCursor {
 public:
  explicit BoardCursor(core::Context ctx) : ctx_(ctx) {}

  // The board being played: the Triangle while its panel shows.
  Board activeBoard() const { return ctx_.triangleActive() ? Board::Triangle : Board::Cross; }
  bool shown() const { return shown_; }
  // The board and the hole (1-based) the cursor is on; hole 0 before it was
  // ever placed.
  Board board() const { return board_; }
  int hole() const { return hole_; }
  // Whether Enter may click under the cursor: shown, on the active board.
  bool usable() const { return shown_ && hole_ > 0 && board_ == activeBoard(); }
  // The cursor's hole on the window.
  const ui::Control& holeControl() const;

  // Shows the cursor on hole n of the active board.
  void moveTo(int n);
  // An arrow key. A hidden cursor shows again where it was, or on the hole
  // nearest the centre the first time on a board; a shown one takes the step.
  void step(Step s);
  void hide();

  // The places of the active board's holes, read from the layout.
  std::vector<Place> holes(Board b) const;

 private:
  void showRing();
  core::Context ctx_;
  Board board_ = Board::Cross;
  int hole_ = 0;
  bool shown_ = false;
};

}  // namespace game
