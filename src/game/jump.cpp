/*
 * Plays a jump on the images and counters, first saving in the game state what
 * MoveBack::back1Click needs to reverse it.
 */
#include "game/jump.h"

namespace game {

void makeJump(const core::Context& ctx, const Jump& j, bool withSound, bool& scanDone) {
  core::GameState& gs = ctx.gs;
  gs.undoAvailable = true;
  gs.undoMovedName = j.moverName;
  gs.undoRemovedName = j.jumpedName;
  // Both places are read before the pegs move; afterwards they would be lost.
  gs.undoMovedTop = j.mover.top();
  gs.undoMovedLeft = j.mover.left();
  gs.undoRemovedTop = j.jumped.top();
  gs.undoRemovedLeft = j.jumped.left();
  if (withSound) ctx.soundRequest("klik");
  j.jumped.hide();
  j.jumped.setTop(0);
  j.jumped.setLeft(0);
  scanDone = true;
  gs.score += 50;
  gs.stonesLeft -= 1;
  j.mover.setTop(j.holeTop);
  j.mover.setLeft(j.holeLeft);
}

}  // namespace game
