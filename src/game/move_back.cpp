/*
 * Reverses the one jump that makeJump recorded, restoring both pegs by name and place and then the
 * counters.
 */
#include "game/move_back.h"

namespace game {

void MoveBack::back1Click() {
  core::GameState& gs = ctx_.gs;
  if (!gs.undoAvailable) return;
  gs.triangleSelected = false;
  gs.crossSelected = false;
  ctx_.image("bily").hide();
  ctx_.image("bily2").hide();
  ui::Image& moved = ctx_.image(gs.undoMovedName);
  moved.setTop(gs.undoMovedTop);
  moved.setLeft(gs.undoMovedLeft);
  moved.show();
  ui::Image& removed = ctx_.image(gs.undoRemovedName);
  removed.setTop(gs.undoRemovedTop);
  removed.setLeft(gs.undoRemovedLeft);
  removed.show();
  gs.score -= 50;
  gs.stonesLeft += 1;
  // The record holds a single jump, so another click returns early until makeJump fills it again.
  gs.undoAvailable = false;
}

}  // namespace game
