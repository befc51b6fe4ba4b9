#pragma once
// Selecting and jumping on the Triangle board: the handler of the 14 pegs,
// the mark's handler and the one handler of all 15 holes.
#include "core/context.h"

namespace game {

class TriangleBoard {
 public:
  explicit TriangleBoard(core::Context ctx) : ctx_(ctx) {}

  // A click on peg N (smallb1..smallb14): the handlers smallb1Click to
  // smallb14Click, which differ only in N.
  void pegClick(int n);
  // A click on the selection mark `bily2`.
  void bily2Click();
  // A click on any Triangle hole; `hole` is the clicked hole.
  void buttonb5Click(const ui::Control& hole);

 private:
  core::Context ctx_;
};

}  // namespace game
