/*
 * Turns clicks on the Cross into a selection and then a jump, all kept in the shared game state. A
 * peg click records the peg, puts the mark `bily` over it and rearms the scan; a hole click then
 * measures the distance from that peg and scans the pegs for the one jumped over. That order
 * matters, since the hole handler relies on the scan fields the peg click left.
 */
#include "game/cross.h"

#include "game/jump.h"

#include <string>

namespace game {

namespace {
// Pegs whose click leaves showing the mark to the game monitor's next tick.
bool showsMarkLater(int n) {
  switch (n) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 15: case 16:
      return true;
    default:
      return false;
  }
}
}  // namespace

// A click while a peg is chosen only drops the choice, whichever peg was clicked; choosing another
// takes a second click.
void CrossBoard::pegClick(int n) {
  core::GameState& gs = ctx_.gs;
  if (gs.crossSelected) {
    gs.crossSelectedPeg = 0;
    gs.crossSelected = false;
  } else {
    gs.crossSelectedPeg = n;
    gs.crossSelected = true;
    const ui::Image& peg = ctx_.image("small" + std::to_string(n));
    ui::Image& bily = ctx_.image("bily");
    bily.setLeft(peg.left());
    bily.setTop(peg.top());
    if (!showsMarkLater(n)) bily.show();
  }
  gs.crossScanDone = false;
  // One past the last peg, because the scan lowers the index before each lookup: small32 is tried
  // first.
  gs.crossScanIndex = 33;
}

void CrossBoard::bilyClick() {
  ctx_.gs.crossSelected = false;
  ctx_.gs.crossSelectedPeg = 0;
}

void CrossBoard::button17Click(const ui::Control& hole) {
  core::GameState& gs = ctx_.gs;
  const int hl = hole.left(), ht = hole.top();
  if (gs.crossSelected && gs.crossSelectedPeg >= 1 && gs.crossSelectedPeg <= 32) {
    const std::string pName = "small" + std::to_string(gs.crossSelectedPeg);
    ui::Image& p = ctx_.image(pName);
    int direction = 0;
    // Holes lie 48 apart, so a jump spans 96: with the peg at top 100 and the hole at top 196, the
    // jumped peg must be at top 148.
    if (hl == p.left() && ht == p.top() + 96)
      direction = 1;
    else if (hl == p.left() && ht == p.top() - 96)
      direction = 2;
    else if (ht == p.top() && hl == p.left() + 96)
      direction = 3;
    else if (ht == p.top() && hl == p.left() - 96)
      direction = 4;
    if (direction != 0) {
      gs.crossDirection = direction;
      while (!gs.crossScanDone) {
        if (gs.crossScanIndex > 0) --gs.crossScanIndex;
        const std::string cName = "small" + std::to_string(gs.crossScanIndex);
        ui::Image& c = ctx_.image(cName);
        bool between = false;
        switch (direction) {
          case 1: between = c.left() == hl && c.top() == ht - 48; break;
          case 2: between = c.left() == hl && c.top() == ht + 48; break;
          case 3: between = c.left() == hl - 48 && c.top() == ht; break;
          case 4: between = c.left() == hl + 48 && c.top() == ht; break;
        }
        if (between) {
          makeJump(ctx_, {p, pName, c, cName, hl, ht},
                   !(gs.crossSelectedPeg == 6 && direction == 2), gs.crossScanDone);
          gs.crossSelected = false;
        } else if (gs.crossScanIndex <= 1) {
          const bool wrong = gs.crossSelectedPeg == 1 && direction == 1;
          gs.crossSelectedPeg = 0;
          gs.crossScanDone = true;
          if (wrong) ctx_.soundRequest("wrong");
        }
      }
    }
  }
  // Reached after every hole click, so one out of jumping distance also ends the selection.
  gs.crossSelected = false;
  ctx_.image("bily").hide();
}

}  // namespace game
