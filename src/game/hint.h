#pragma once
// Hints and dead ends: the position read from the board images as the rules
// read them, a hint that chooses the peg of a winning jump as a click on it
// would, and the watch that tells when a jump has left no jump at all.
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "game/solver.h"

namespace game {

struct BoardPosition {
  Board board;
  HoleMask pegs;  // the holes a shown peg stands on
  friend bool operator==(const BoardPosition&, const BoardPosition&) = default;
};

// The images a hint reads and clicks: the holes, pegs and marks of both
// boards, and the Triangle's panel `level1`. Found by name once, when the
// window is wired: a window that lacks one fails there (ui::Error), not when
// a hint is asked for.
class BoardImages {
 public:
  explicit BoardImages(const ui::Form& form);

  // The Triangle while its panel shows, else the Cross.
  Board active() const { return level1_.visible() ? Board::Triangle : Board::Cross; }
  // The holes (button1.., buttonb1..) and pegs (small1.., smallb1..) in the
  // order of their numbers.
  const std::vector<ui::Image*>& holes(Board b) const {
    return b == Board::Cross ? crossHoles_ : triangleHoles_;
  }
  const std::vector<ui::Image*>& pegs(Board b) const {
    return b == Board::Cross ? crossPegs_ : trianglePegs_;
  }
  ui::Image& peg(Board b, int n) const { return *pegs(b)[n - 1]; }
  // The selection mark: bily, bily2.
  ui::Image& mark(Board b) const { return b == Board::Cross ? bily_ : bily2_; }
  const ui::Control& level1() const { return level1_; }

 private:
  const ui::Control& level1_;
  std::vector<ui::Image*> crossHoles_, crossPegs_, triangleHoles_, trianglePegs_;
  ui::Image& bily_;
  ui::Image& bily2_;
};

// The active board and the holes on which a shown peg stands: a peg stands
// on a hole when its image's place is the hole's.
BoardPosition readPosition(const BoardImages& images);
// The peg whose shown image stands on the hole; nullptr when none does.
ui::Image* pegOn(const BoardImages& images, Board board, int hole);

struct HintResult {
  enum class Kind {
    Chosen,   // the peg of a winning jump was chosen; `to` is where it jumps
    Target,   // the chosen peg has a winning jump; `to` is its hole; nothing else changed
    NoWin,    // no line of jumps leaves one peg: nothing changed
    Won,      // one peg is left already: nothing to do
    Covered,  // a panel covers the board: nothing was clicked
  };
  Kind kind = Kind::NoWin;
  Board board = Board::Cross;
  int from = 0, to = 0;  // holes of the jump
  std::string peg;       // the peg that jumps
};

// The hint on the active board, with the solver's answer for `asked` in
// hand and, when a peg is chosen, `chosenWins`: a winning jump of the chosen
// peg when it has one, nullopt when it has none (so nothing is solved here
// and the window's thread never waits for the solver). With a win still
// possible the peg of a winning jump is chosen through clicks at window
// points (its own handler, through the real hit test); a peg already chosen
// that has a winning jump is kept and its target reported; another chosen
// peg is first dropped as a click on it would drop it. With no win nothing
// happens (no sound either: the caller tells it). Changes no score and no
// counter. When the board has
// changed since `asked`, nothing happens and nullopt comes back: ask again.
std::optional<HintResult> applyHint(const core::Context& ctx, const BoardImages& images,
                                    const BoardPosition& asked, const SolverAnswer& answer,
                                    const std::optional<SolverJump>& chosenWins);
// The jumps that the chosen peg of the position's board can make in it;
// none when no peg is chosen.
std::vector<SolverJump> chosenPegJumps(const core::Context& ctx, const BoardImages& images,
                                       const BoardPosition& at);

// Tells of a dead end once: more than one peg left and no jump at all.
class DeadEndWatch {
 public:
  // Call after any change (every tick will do): true only the first time a
  // new position is a dead end.
  bool check(const BoardImages& images);

 private:
  bool seen_ = false;
  BoardPosition last_{Board::Cross, 0};
};

}  // namespace game
