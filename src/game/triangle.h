#pragma once
// Selecting and jumping on the Triangle board: the 14 peg handlers, the
// mark's handler and the one handler of all 15 holes.
#include "core/context.h"

namespace game {

class TriangleBoard {
 public:
  explicit TriangleBoard(core::Context ctx) : ctx_(ctx) {}

  // A click on peg N (smallb1..smallb14).
  void pegClick(int n);
#define TIBERLUND_TRIANGLE_PEG(n) \
  void smallb##n##Click() { pegClick(n); }
  TIBERLUND_TRIANGLE_PEG(1) TIBERLUND_TRIANGLE_PEG(2) TIBERLUND_TRIANGLE_PEG(3)
  TIBERLUND_TRIANGLE_PEG(4) TIBERLUND_TRIANGLE_PEG(5) TIBERLUND_TRIANGLE_PEG(6)
  TIBERLUND_TRIANGLE_PEG(7) TIBERLUND_TRIANGLE_PEG(8) TIBERLUND_TRIANGLE_PEG(9)
  TIBERLUND_TRIANGLE_PEG(10) TIBERLUND_TRIANGLE_PEG(11) TIBERLUND_TRIANGLE_PEG(12)
  TIBERLUND_TRIANGLE_PEG(13) TIBERLUND_TRIANGLE_PEG(14)
#undef TIBERLUND_TRIANGLE_PEG

  // A click on the selection mark `bily2`.
  void bily2Click();
  // A click on any Triangle hole; `hole` is the clicked hole.
  void buttonb5Click(const ui::Control& hole);

 private:
  core::Context ctx_;
};

}  // namespace game
