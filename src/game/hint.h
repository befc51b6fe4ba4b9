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

// The active board (the Triangle while `level1` shows) and the holes on which
// a shown peg stands: a peg stands on a hole when its image's place is the hole's.
BoardPosition readPosition(const core::Context& ctx);

std::string holeName(Board board, int hole);  // "button17", "buttonb5"
std::string pegPrefix(Board board);           // "small", "smallb"
// The peg whose shown image stands on the hole; empty when none does.
std::string pegOn(const core::Context& ctx, Board board, int hole);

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

// The hint on the active board. With a win still possible the peg of a
// winning jump is chosen through clicks at window points (its own handler,
// through the real hit test); a peg already chosen that has a winning jump is
// kept and its target reported; another chosen peg is first dropped as a
// click on it would drop it. With no win nothing happens (no sound either:
// the caller tells it). Changes no score and no counter.
HintResult hint(const core::Context& ctx, Solver& solver);
// The same with an answer found before (on a worker); `asked` is the position
// it answers. When the board has changed since, nothing happens and nullopt
// comes back: ask again.
std::optional<HintResult> applyHint(const core::Context& ctx, Solver& solver,
                                    const BoardPosition& asked, const SolverAnswer& answer);
// The same with every answer in hand, so that nothing is solved here (the
// window's thread never waits for the solver): `chosenWins` is a winning
// jump of the chosen peg when that peg has one, nullopt when it has none.
std::optional<HintResult> applyHint(const core::Context& ctx, const BoardPosition& asked,
                                    const SolverAnswer& answer,
                                    const std::optional<SolverJump>& chosenWins);
// The jumps that the chosen peg of the position's board can make in it;
// none when no peg is chosen.
std::vector<SolverJump> chosenPegJumps(const core::Context& ctx, const BoardPosition& at);

// Tells of a dead end once: more than one peg left and no jump at all.
class DeadEndWatch {
 public:
  // Call after any change (every tick will do): true only the first time a
  // new position is a dead end.
  bool check(const core::Context& ctx);

 private:
  bool seen_ = false;
  BoardPosition last_{Board::Cross, 0};
};

}  // namespace game
