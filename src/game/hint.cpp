/*
 * Reads the position of the pegs off the window's images and carries out a solver's answer on it.
 * Visible pegs standing on holes become bits of a mask, against which jumps are tested.
 * applyHint() acts only if that position is still the one asked about, and it chooses a peg
 * through clicks on the form instead of writing to the game state. DeadEndWatch remembers the last
 * position it saw, so one dead end is reported once and not at each call.
 */
#include "game/hint.h"

#include "game/boards.h"

namespace game {

namespace {

Place holePlace(Board board, int n) {
  return board == Board::Cross ? crossHole(n) : triangleHole(n);
}

std::vector<ui::Image*> images(const ui::Form& form, const char* prefix, int count) {
  std::vector<ui::Image*> out;
  for (int n = 1; n <= count; ++n) out.push_back(&form.get<ui::Image>(prefix + std::to_string(n)));
  return out;
}

// The hole the shown image stands on; 0 when it stands on none.
int holeUnder(Board board, const ui::Control& image) {
  if (!image.visible()) return 0;
  for (int n = 1; n <= holeCount(board); ++n) {
    Place p = holePlace(board, n);
    // The match is exact: a peg even one pixel off stands on no hole and is missing from the mask.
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
  // With something else on top at that point nothing is clicked, and callers report Covered.
  if (ctx.form.hitTest(x, y) != &target) return false;
  ctx.form.click(x, y);
  return true;
}

bool selectedFlag(const core::Context& ctx, Board board) {
  return board == Board::Cross ? ctx.gs.crossSelected : ctx.gs.triangleSelected;
}

// The chosen peg of the board, if any: its image.
ui::Image* chosenPeg(const core::Context& ctx, const BoardImages& images, Board board) {
  const int n = board == Board::Cross ? ctx.gs.crossSelectedPeg : ctx.gs.triangleSelectedPeg;
  const int count = static_cast<int>(images.pegs(board).size());
  // The number alone is not enough: a click on a Cross hole out of reach clears the flag but
  // leaves the number.
  if (!selectedFlag(ctx, board) || n < 1 || n > count) return nullptr;
  return &images.peg(board, n);
}

}  // namespace

BoardImages::BoardImages(const ui::Form& form)
    : level1_(form.get<ui::Control>("level1")),
      crossHoles_(images(form, "button", kCrossHoles)),
      crossPegs_(images(form, "small", kCrossPegs)),
      triangleHoles_(images(form, "buttonb", kTriangleHoles)),
      trianglePegs_(images(form, "smallb", kTrianglePegs)),
      bily_(form.get<ui::Image>("bily")),
      bily2_(form.get<ui::Image>("bily2")) {}

BoardPosition readPosition(const BoardImages& images) {
  const Board board = images.active();
  HoleMask pegs = 0;
  for (const ui::Image* peg : images.pegs(board))
    if (const int hole = holeUnder(board, *peg)) pegs |= holeBit(hole);
  return {board, pegs};
}

ui::Image* pegOn(const BoardImages& images, Board board, int hole) {
  // Needs a hole of 1 or more, since holeUnder() gives 0 for every hidden peg.
  for (ui::Image* peg : images.pegs(board))
    if (holeUnder(board, *peg) == hole) return peg;
  return nullptr;
}

std::vector<SolverJump> chosenPegJumps(const core::Context& ctx, const BoardImages& images,
                                       const BoardPosition& at) {
  std::vector<SolverJump> out;
  const ui::Image* chosen = chosenPeg(ctx, images, at.board);
  const int from = chosen ? holeUnder(at.board, *chosen) : 0;
  if (!from) return out;
  for (const SolverJump& j : boardJumps(at.board))
    if (j.from == from && canJump(at.pegs, j)) out.push_back(j);
  return out;
}

std::optional<HintResult> applyHint(const core::Context& ctx, const BoardImages& images,
                                    const BoardPosition& asked, const SolverAnswer& answer,
                                    const std::optional<SolverJump>& chosenWins) {
  const BoardPosition now = readPosition(images);
  // The board has changed since the question, so the answer no longer applies; nothing is clicked.
  if (!(now == asked)) return std::nullopt;
  HintResult r;
  r.board = now.board;
  if (!answer.win) {
    r.kind = HintResult::Kind::NoWin;
    return r;
  }
  // Settled before answer.jump is read, as a single peg has nothing to jump over.
  if (__builtin_popcountll(now.pegs) <= 1) {
    r.kind = HintResult::Kind::Won;
    return r;
  }
  // A chosen peg that has a winning jump keeps its choice.
  ui::Image* chosen = chosenPeg(ctx, images, now.board);
  if (chosen && chosenWins) {
    const SolverJump& j = *chosenWins;
    // The jump is tested against the board as it is now. When it holds, no click is made, because
    // a click on the chosen peg would drop it.
    if (holeUnder(now.board, *chosen) == j.from && canJump(now.pegs, j)) {
      r.kind = HintResult::Kind::Target;
      r.from = j.from;
      r.to = j.to;
      r.peg = chosen->name();
      return r;
    }
  }
  const SolverJump& j = answer.jump;
  ui::Image* peg = pegOn(images, now.board, j.from);
  if (!peg) throw ui::Error("No peg stands on the hole a hint's jump starts from");
  // Another choice is dropped first, as a click on the chosen peg drops it
  // (on its mark, when the mark shows over it).
  if (selectedFlag(ctx, now.board)) {
    const ui::Image& mark = images.mark(now.board);
    const ui::Control* dropAt = chosen;
    if (chosen && mark.visible() && mark.left() == chosen->left() && mark.top() == chosen->top())
      dropAt = &mark;
    // A choice the rules never make (no such peg): any peg click drops it.
    if (!dropAt) dropAt = peg;
    if (!clickOn(ctx, *dropAt)) {
      r.kind = HintResult::Kind::Covered;
      return r;
    }
  }
  // If this click is blocked, an earlier choice has already been dropped and stays so.
  if (!clickOn(ctx, *peg)) {
    r.kind = HintResult::Kind::Covered;
    return r;
  }
  r.kind = HintResult::Kind::Chosen;
  r.from = j.from;
  r.to = j.to;
  r.peg = peg->name();
  return r;
}

bool DeadEndWatch::check(const BoardImages& images) {
  const BoardPosition p = readPosition(images);
  // seen_ keeps the first position from being compared with a last_ that was never set. A repeated
  // position gives false even when it is a dead end.
  if (seen_ && p == last_) return false;
  seen_ = true;
  last_ = p;
  // One peg or none has no jump either, but that is not a dead end.
  if (__builtin_popcountll(p.pegs) <= 1) return false;
  for (const SolverJump& j : boardJumps(p.board))
    if (canJump(p.pegs, j)) return false;
  return true;
}

}  // namespace game
