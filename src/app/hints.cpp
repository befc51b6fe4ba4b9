#include "app/hints.h"

#include <algorithm>
#include <climits>
#include <string>

namespace app {

Hints::Hints(core::Context ctx, game::BoardCursor& cursor)
    : ctx_(ctx),
      cursor_(cursor),
      images_(ctx.form),
      triangleBackground_(ctx.control("Image6")),
      triangleBoard_(ctx.control("Image22")),
      worker_([this](const game::SolverWorker::Result& r) {
        // On the solver's thread: the rest happens on the window's.
        if (ui::WindowThread* t = ctx_.services().thread) t->post([this, r] { answered(r); });
      }) {}

Hints::Selection Hints::selection(game::Board b) const {
  return b == game::Board::Cross ? Selection{ctx_.gs.crossSelected, ctx_.gs.crossSelectedPeg}
                                 : Selection{ctx_.gs.triangleSelected, ctx_.gs.triangleSelectedPeg};
}

void Hints::ask() {
  Pending p;
  p.asked = game::readPosition(images_);
  p.selection = selection(p.asked.board);
  p.chosenJumps = game::chosenPegJumps(ctx_, images_, p.asked);
  p.question = p.asked;
  pending_ = std::move(p);
  worker_.ask(pending_->question.board, pending_->question.pegs);
}

bool Hints::onBoard(int x, int y) const {
  const ui::Control* hit = ctx_.form.hitTest(x, y);
  if (!hit || hit->kind() != ui::Kind::Image) return false;
  const game::Board b = images_.active();
  const bool cross = b == game::Board::Cross;
  const ui::Control* parent =
      cross ? static_cast<const ui::Control*>(&ctx_.form) : &images_.level1();
  if (hit->parent() != parent) return false;
  // A hole, a peg or the mark of the board.
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const ui::Image* hole : images_.holes(b)) {
    if (hit == hole) return true;
    left = std::min(left, hole->windowLeft());
    top = std::min(top, hole->windowTop());
    right = std::max(right, hole->windowLeft() + hole->width());
    bottom = std::max(bottom, hole->windowTop() + hole->height());
  }
  for (const ui::Image* peg : images_.pegs(b))
    if (hit == peg) return true;
  if (hit == &images_.mark(b)) return true;
  // Between the holes: the board's own picture, within the box of its holes.
  if (x < left || y < top || x >= right || y >= bottom) return false;
  return cross ? hit == ctx_.form.dragControl()
               : hit == &triangleBackground_ || hit == &triangleBoard_;
}

void Hints::rightClick(int x, int y) {
  if (onBoard(x, y)) ask();
}

void Hints::answered(const game::SolverWorker::Result& r) {
  if (!pending_ || !(pending_->question == game::BoardPosition{r.board, r.pegs})) return;
  // The board changed since the question (a jump, a choice, a new game):
  // the hint is for a board that is gone.
  if (!(game::readPosition(images_) == pending_->asked) ||
      !(selection(pending_->asked.board) == pending_->selection)) {
    pending_.reset();
    return;
  }
  if (!pending_->answer) {
    pending_->answer = r.answer;
    const bool decided = !r.answer.win || __builtin_popcountll(pending_->asked.pegs) <= 1 ||
                         pending_->chosenJumps.empty();
    if (decided) return finish(std::nullopt);
    // The jump found is the chosen peg's own: it wins.
    const auto& jumps = pending_->chosenJumps;
    if (std::find(jumps.begin(), jumps.end(), r.answer.jump) != jumps.end())
      return finish(r.answer.jump);
    return askNextJump();
  }
  // The position after the chosen peg's jump at the front of the list.
  const game::SolverJump j = pending_->chosenJumps.front();
  if (r.answer.win) return finish(j);
  pending_->chosenJumps.erase(pending_->chosenJumps.begin());
  askNextJump();
}

void Hints::askNextJump() {
  if (pending_->chosenJumps.empty()) return finish(std::nullopt);
  const game::SolverJump& j = pending_->chosenJumps.front();
  pending_->question = {pending_->asked.board, game::afterJump(pending_->asked.pegs, j)};
  worker_.ask(pending_->question.board, pending_->question.pegs);
}

void Hints::finish(const std::optional<game::SolverJump>& chosenWins) {
  const Pending p = std::move(*pending_);
  pending_.reset();
  ctx_.form.dispatch([&] {
    const std::optional<game::HintResult> r =
        game::applyHint(ctx_, images_, p.asked, *p.answer, chosenWins);
    if (!r) return;
    switch (r->kind) {
      case game::HintResult::Kind::Chosen:
      case game::HintResult::Kind::Target:
        cursor_.moveTo(r->to);
        break;
      case game::HintResult::Kind::NoWin:
        note(kNoWinCzech, kNoWinEnglish);
        break;
      case game::HintResult::Kind::Won:
      case game::HintResult::Kind::Covered:
        break;
    }
  });
}

void Hints::watch() {
  if (deadEnds_.check(images_)) note(kDeadEndCzech, kDeadEndEnglish);
}

void Hints::note(const char* czech, const char* english) {
  // The language is which entry of each pair of the menu shows.
  if (ui::Overlay* overlay = ctx_.services().overlay)
    overlay->showNote(ctx_.control("novahra").visible() ? czech : english);
}

}  // namespace app
