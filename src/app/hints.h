#pragma once
// The hint, asked for by the key H or a right click on the board, and the
// notes beside the counters that tell of a board that can no longer be won
// and of a dead end. The solver answers on a thread of its own, so the window
// never waits: an answer comes back to the window's thread through the
// WindowThread service and is applied there if the board is still the one
// asked about (without that service no answer comes back). A newer
// question replaces an older one.
#include <optional>
#include <vector>

#include "core/context.h"
#include "game/board_cursor.h"
#include "game/hint.h"
#include "game/solver.h"

namespace app {

class Hints {
 public:
  // Finds the boards' images (game::BoardImages) and the Triangle's pictures
  // in the window, which must be laid out already: ui::Error when one is
  // missing.
  Hints(core::Context ctx, game::BoardCursor& cursor);
  Hints(const Hints&) = delete;
  Hints& operator=(const Hints&) = delete;

  // A hint on the active board, for the board as it is now.
  void ask();
  // A right click at a window point: a hint when the point lies on the
  // active board and a click there would reach it.
  void rightClick(int x, int y);
  // After every handler and tick: the dead-end note, the moment a jump has
  // left more than one peg and no jump.
  void watch();
  // Whether a hint waits for an answer.
  bool asking() const { return pending_.has_value(); }

  static constexpr const char* kNoWinCzech = "Odsud už vyhrát nelze";
  static constexpr const char* kNoWinEnglish = "No win from here";
  static constexpr const char* kDeadEndCzech = "Žádný další skok";
  static constexpr const char* kDeadEndEnglish = "No more jumps";

 private:
  struct Selection {
    bool selected;
    int peg;
    friend bool operator==(const Selection&, const Selection&) = default;
  };
  // One hint: the board when it was asked for, and the questions it takes.
  // First the position itself; then, while a win exists and the chosen peg's
  // jump is not the one found, the position after each jump of the chosen
  // peg, until one of them wins.
  struct Pending {
    game::BoardPosition asked;
    Selection selection;
    std::vector<game::SolverJump> chosenJumps;  // still to ask about
    std::optional<game::SolverAnswer> answer;   // for `asked`, once in
    game::BoardPosition question;               // being answered now
  };
  Selection selection(game::Board b) const;
  bool onBoard(int x, int y) const;
  void answered(const game::SolverWorker::Result& r);
  void askNextJump();
  void finish(const std::optional<game::SolverJump>& chosenWins);
  void note(const char* czech, const char* english);

  core::Context ctx_;
  game::BoardCursor& cursor_;
  const game::BoardImages images_;
  // The Triangle's pictures under its holes, which a right click may reach.
  const ui::Control& triangleBackground_;
  const ui::Control& triangleBoard_;
  game::DeadEndWatch deadEnds_;
  std::optional<Pending> pending_;
  game::SolverWorker worker_;  // last: its thread ends before the rest goes
};

}  // namespace app
