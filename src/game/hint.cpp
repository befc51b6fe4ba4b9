#include "game/hint.h"

#include "game/boards.h"

namespace game {

namespace {

Place holePlace(Board board, int n) {
  return board == Board::Cross ? crossHole(n) : triangleHole(n);
}
int pegCount(Board board) { return board == Board::Cross ? kCrossPegs : kTrianglePegs; }

// The hole the shown image stands on; 0 when it stands on none.
int holeUnder(Board board, const ui::Control& image) {
  if (!image.visible()) return 0;
  for (int n = 1; n <= holeCount(board); ++n) {
    Place p = holePlace(board, n);
    if (p.left == image.left() && p.top == image.top()) return n;
  }
  return 0;
}

bool canJump(HoleMask pegs, const SolverJump& j) {
  return (pegs & holeBit(j.from)) && (pegs & holeBit(j.over)) && !(pegs & holeBit(j.to));
}

// A click at the centre of the control's box, when a click there reaches it.
bool clickOn(const core::Context& ctx, const ui::Control& target) {
  const int x = target.windowLeft() + target.width() / 2;
  const int y = target.windowTop() + target.height() / 2;
  if (ctx.form.hitTest(x, y) != &target) return false;
  ctx.form.click(x, y);
  return true;
}

// The chosen peg of the board, if any: its image.
ui::Image* chosenPeg(const core::Context& ctx, Board board) {
  const bool selected = board == Board::Cross ? ctx.gs.crossSelected : ctx.gs.triangleSelected;
  const int n = board == Board::Cross ? ctx.gs.crossSelectedPeg : ctx.gs.triangleSelectedPeg;
  if (!selected || n < 1 || n > pegCount(board)) return nullptr;
  return &ctx.image(pegPrefix(board) + std::to_string(n));
}

bool selectedFlag(const core::Context& ctx, Board board) {
  return board == Board::Cross ? ctx.gs.crossSelected : ctx.gs.triangleSelected;
}

}  // namespace

BoardPosition readPosition(const core::Context& ctx) {
  const Board board = ctx.triangleActive() ? Board::Triangle : Board::Cross;
  HoleMask pegs = 0;
  for (int n = 1; n <= pegCount(board); ++n) {
    const int hole = holeUnder(board, ctx.image(pegPrefix(board) + std::to_string(n)));
    if (hole) pegs |= holeBit(hole);
  }
  return {board, pegs};
}

std::string holeName(Board board, int hole) {
  return (board == Board::Cross ? "button" : "buttonb") + std::to_string(hole);
}

std::string pegPrefix(Board board) { return board == Board::Cross ? "small" : "smallb"; }

std::string pegOn(const core::Context& ctx, Board board, int hole) {
  for (int n = 1; n <= pegCount(board); ++n) {
    std::string name = pegPrefix(board) + std::to_string(n);
    if (holeUnder(board, ctx.image(name)) == hole) return name;
  }
  return {};
}

std::vector<SolverJump> chosenPegJumps(const core::Context& ctx, const BoardPosition& at) {
  std::vector<SolverJump> out;
  const ui::Image* chosen = chosenPeg(ctx, at.board);
  const int from = chosen ? holeUnder(at.board, *chosen) : 0;
  if (!from) return out;
  for (const SolverJump& j : boardJumps(at.board))
    if (j.from == from && canJump(at.pegs, j)) out.push_back(j);
  return out;
}

std::optional<HintResult> applyHint(const core::Context& ctx, Solver& solver,
                                    const BoardPosition& asked, const SolverAnswer& answer) {
  std::optional<SolverJump> chosenWins;
  if (readPosition(ctx) == asked && answer.win && __builtin_popcountll(asked.pegs) > 1) {
    for (const SolverJump& j : chosenPegJumps(ctx, asked)) {
      if (solver.solve(asked.board, afterJump(asked.pegs, j)).win) {
        chosenWins = j;
        break;
      }
    }
  }
  return applyHint(ctx, asked, answer, chosenWins);
}

std::optional<HintResult> applyHint(const core::Context& ctx, const BoardPosition& asked,
                                    const SolverAnswer& answer,
                                    const std::optional<SolverJump>& chosenWins) {
  const BoardPosition now = readPosition(ctx);
  if (!(now == asked)) return std::nullopt;
  HintResult r;
  r.board = now.board;
  if (!answer.win) {
    r.kind = HintResult::Kind::NoWin;
    return r;
  }
  if (__builtin_popcountll(now.pegs) <= 1) {
    r.kind = HintResult::Kind::Won;
    return r;
  }
  // A chosen peg that has a winning jump keeps its choice.
  if (ui::Image* chosen = chosenPeg(ctx, now.board); chosen && chosenWins) {
    const SolverJump& j = *chosenWins;
    if (holeUnder(now.board, *chosen) == j.from && canJump(now.pegs, j)) {
      r.kind = HintResult::Kind::Target;
      r.from = j.from;
      r.to = j.to;
      r.peg = chosen->name();
      return r;
    }
  }
  const SolverJump& j = answer.jump;
  ui::Image& peg = ctx.image(pegOn(ctx, now.board, j.from));
  // Another choice is dropped first, as a click on the chosen peg drops it
  // (on its mark, when the mark shows over it).
  if (selectedFlag(ctx, now.board)) {
    ui::Image* chosen = chosenPeg(ctx, now.board);
    const std::string mark = now.board == Board::Cross ? "bily" : "bily2";
    ui::Image& bily = ctx.image(mark);
    ui::Control* dropAt = chosen;
    if (chosen && bily.visible() && bily.left() == chosen->left() && bily.top() == chosen->top())
      dropAt = &bily;
    // A choice the rules never make (no such peg): any peg click drops it.
    if (!dropAt) dropAt = &peg;
    if (!clickOn(ctx, *dropAt)) {
      r.kind = HintResult::Kind::Covered;
      return r;
    }
  }
  if (!clickOn(ctx, peg)) {
    r.kind = HintResult::Kind::Covered;
    return r;
  }
  r.kind = HintResult::Kind::Chosen;
  r.from = j.from;
  r.to = j.to;
  r.peg = peg.name();
  return r;
}

HintResult hint(const core::Context& ctx, Solver& solver) {
  const BoardPosition p = readPosition(ctx);
  return *applyHint(ctx, solver, p, solver.solve(p.board, p.pegs));
}

bool DeadEndWatch::check(const core::Context& ctx) {
  const BoardPosition p = readPosition(ctx);
  if (seen_ && p == last_) return false;
  seen_ = true;
  last_ = p;
  if (__builtin_popcountll(p.pegs) <= 1) return false;
  for (const SolverJump& j : boardJumps(p.board))
    if (canJump(p.pegs, j)) return false;
  return true;
}

}  // namespace game
