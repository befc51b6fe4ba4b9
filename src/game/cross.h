#pragma once
// Selecting and jumping on the Cross board: the handler of the 32 pegs, the
// mark's handler and the one handler of all 33 holes.
#include "core/context.h"

namespace game {

class CrossBoard {
 public:
  explicit CrossBoard(core::Context ctx) : ctx_(ctx) {}

  // A click on peg N (small1..small32): the handlers small1Click to
  // small32Click, which differ only in N.
  void pegClick(int n);
  // A click on the selection mark `bily`.
  void bilyClick();
  // A click on any Cross hole; `hole` is the clicked hole.
  void button17Click(const ui::Control& hole);

 private:
  core::Context ctx_;
};

}  // namespace game
