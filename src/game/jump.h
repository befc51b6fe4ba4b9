#pragma once
// The steps of a jump that both boards share, in their order.
#include <string>

#include "core/context.h"

namespace game {

struct Jump {
  ui::Image& mover;
  const std::string& moverName;
  ui::Image& jumped;
  const std::string& jumpedName;
  int holeLeft, holeTop;
};

// Records the jump for the move back, requests "klik" when `withSound`,
// removes the jumped peg (hide, then top 0, then left 0), ends the search,
// adds 50 to the score, takes one from the stones left and moves the jumping
// peg onto the hole (top, then left). The caller then ends the selection.
void makeJump(const core::Context& ctx, const Jump& j, bool withSound, bool& scanDone);

}  // namespace game
