#pragma once
// Selecting and jumping on the Cross board: the 32 peg handlers, the mark's
// handler and the one handler of all 33 holes.
#include "core/context.h"

namespace game {

class CrossBoard {
 public:
  explicit CrossBoard(core::Context ctx) : ctx_(ctx) {}

  // A click on peg N (small1..small32).
  void pegClick(int n);
#define TIBERLUND_CROSS_PEG(n) \
  void small##n##Click() { pegClick(n); }
  TIBERLUND_CROSS_PEG(1) TIBERLUND_CROSS_PEG(2) TIBERLUND_CROSS_PEG(3) TIBERLUND_CROSS_PEG(4)
  TIBERLUND_CROSS_PEG(5) TIBERLUND_CROSS_PEG(6) TIBERLUND_CROSS_PEG(7) TIBERLUND_CROSS_PEG(8)
  TIBERLUND_CROSS_PEG(9) TIBERLUND_CROSS_PEG(10) TIBERLUND_CROSS_PEG(11) TIBERLUND_CROSS_PEG(12)
  TIBERLUND_CROSS_PEG(13) TIBERLUND_CROSS_PEG(14) TIBERLUND_CROSS_PEG(15) TIBERLUND_CROSS_PEG(16)
  TIBERLUND_CROSS_PEG(17) TIBERLUND_CROSS_PEG(18) TIBERLUND_CROSS_PEG(19) TIBERLUND_CROSS_PEG(20)
  TIBERLUND_CROSS_PEG(21) TIBERLUND_CROSS_PEG(22) TIBERLUND_CROSS_PEG(23) TIBERLUND_CROSS_PEG(24)
  TIBERLUND_CROSS_PEG(25) TIBERLUND_CROSS_PEG(26) TIBERLUND_CROSS_PEG(27) TIBERLUND_CROSS_PEG(28)
  TIBERLUND_CROSS_PEG(29) TIBERLUND_CROSS_PEG(30) TIBERLUND_CROSS_PEG(31) TIBERLUND_CROSS_PEG(32)
#undef TIBERLUND_CROSS_PEG

  // A click on the selection mark `bily`.
  void bilyClick();
  // A click on any Cross hole; `hole` is the clicked hole.
  void button17Click(const ui::Control& hole);

 private:
  core::Context ctx_;
};

}  // namespace game
