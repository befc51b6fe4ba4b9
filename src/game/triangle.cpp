/*
 * Plays a Triangle move in two clicks, with the selection and the scan's progress kept in the
 * shared game state. A peg click selects a peg and rewinds the scan; a hole click matches the
 * distance to a direction, scans for the peg in between and hands both pegs to makeJump.
 */
#include "game/triangle.h"

#include "game/jump.h"

#include <string>

namespace game {

namespace {
struct Direction {
  int code;
  int toHoleLeft, toHoleTop;   // from the peg to the hole
  int midFromHoleLeft, midFromHoleTop;  // from the hole to the jumped peg
};
// The jumped peg lies halfway: a peg at (100, 100) and a hole at (160, 196) match code 1, and the
// scan looks for a peg at (130, 148).
constexpr Direction kDirections[] = {
    {1, +60, +96, -30, -48}, {2, -60, +96, +30, -48}, {3, +60, -96, -30, +48},
    {4, -60, -96, +30, +48}, {5, +120, 0, -60, 0},    {6, -120, 0, +60, 0},
};
}  // namespace

// With a peg selected, a click on this or another peg only drops the selection.
void TriangleBoard::pegClick(int n) {
  core::GameState& gs = ctx_.gs;
  if (gs.triangleSelected) {
    gs.triangleSelectedPeg = 0;
    gs.triangleSelected = false;
  } else {
    gs.triangleSelectedPeg = n;
    gs.triangleSelected = true;
    const ui::Image& peg = ctx_.image("smallb" + std::to_string(n));
    ui::Image& mark = ctx_.image("bily2");
    mark.setLeft(peg.left());
    mark.setTop(peg.top());
  }
  gs.triangleScanDone = false;
  // One above the highest peg, since the scan lowers the index before it looks.
  gs.triangleScanIndex = 15;
}

void TriangleBoard::bily2Click() {
  ctx_.gs.triangleSelected = false;
  ctx_.gs.triangleSelectedPeg = 0;
}

void TriangleBoard::buttonb5Click(const ui::Control& hole) {
  core::GameState& gs = ctx_.gs;
  const int hl = hole.left(), ht = hole.top();
  if (gs.triangleSelected && gs.triangleSelectedPeg >= 1 && gs.triangleSelectedPeg <= 14) {
    const std::string pName = "smallb" + std::to_string(gs.triangleSelectedPeg);
    ui::Image& p = ctx_.image(pName);
    const Direction* dir = nullptr;
    for (const Direction& d : kDirections)
      if (hl == p.left() + d.toHoleLeft && ht == p.top() + d.toHoleTop) dir = &d;
    if (dir) {
      gs.triangleDirection = dir->code;
      while (!gs.triangleScanDone) {
        if (gs.triangleScanIndex > 0) --gs.triangleScanIndex;
        const std::string cName = "smallb" + std::to_string(gs.triangleScanIndex);
        ui::Image& c = ctx_.image(cName);
        if (c.left() == hl + dir->midFromHoleLeft && c.top() == ht + dir->midFromHoleTop) {
          makeJump(ctx_, {p, pName, c, cName, hl, ht}, true, gs.triangleScanDone);
          gs.triangleSelected = false;
        } else if (gs.triangleScanIndex <= 1) {
          // No peg matched down to number 1: nothing to jump, and the flag ends the loop.
          gs.triangleSelectedPeg = 0;
          gs.triangleScanDone = true;
        }
      }
    }
  }
  gs.triangleSelected = false;
  ctx_.image("bily2").hide();
}

}  // namespace game
