#include "app/hints.h"

#include <algorithm>
#include <climits>
#include <string>

namespace app {

SolverAnswers::SolverAnswers(Ready ready) : ready_(std::move(ready)), thread_([this] { run(); }) {}

SolverAnswers::~SolverAnswers() {
  bool waiting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    waiting = asked_.has_value();
  }
  changed_.notify_all();
  // The thread may wait for the worker's answer to a question that takes
  // seconds: a question answered at once replaces it and ends that wait.
  if (waiting) worker_.ask(game::Board::Triangle, game::holeBit(1));
  thread_.join();
}

void SolverAnswers::ask(const game::BoardPosition& p) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_ = p;
    worker_.ask(p.board, p.pegs);
  }
  changed_.notify_all();
}

void SolverAnswers::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || asked_.has_value(); });
    if (quit_) return;
    lock.unlock();
    // The answer to the newest question the worker has: the one asked last,
    // or an older one when a newer came meanwhile (then wait again).
    const game::SolverWorker::Result r = worker_.wait();
    lock.lock();
    if (quit_) return;
    if (asked_ && *asked_ == game::BoardPosition{r.board, r.pegs}) {
      asked_.reset();
      ready_(r);
    }
  }
}

Hints::Hints(core::Context ctx, game::BoardCursor& cursor)
    : ctx_(ctx), cursor_(cursor), answers_([this](const game::SolverWorker::Result& r) {
        // On the answers' thread: the rest happens on the window's.
        if (ui::WindowThread* t = ctx_.services().thread) t->post([this, r] { answered(r); });
      }) {}

Hints::Selection Hints::selection(game::Board b) const {
  return b == game::Board::Cross ? Selection{ctx_.gs.crossSelected, ctx_.gs.crossSelectedPeg}
                                 : Selection{ctx_.gs.triangleSelected, ctx_.gs.triangleSelectedPeg};
}

void Hints::ask() {
  Pending p;
  p.asked = game::readPosition(ctx_);
  p.selection = selection(p.asked.board);
  p.chosenJumps = game::chosenPegJumps(ctx_, p.asked);
  p.question = p.asked;
  pending_ = std::move(p);
  answers_.ask(pending_->question);
}

bool Hints::onBoard(int x, int y) const {
  const ui::Control* hit = ctx_.form.hitTest(x, y);
  if (!hit || hit->kind() != ui::Kind::Image) return false;
  const game::Board b = cursor_.activeBoard();
  const bool cross = b == game::Board::Cross;
  const ui::Control* parent =
      cross ? static_cast<const ui::Control*>(&ctx_.form) : &ctx_.control("level1");
  if (hit->parent() != parent) return false;
  // A hole, a peg or the mark of the board.
  const int holes = game::holeCount(b), pegs = cross ? game::kCrossPegs : game::kTrianglePegs;
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (int n = 1; n <= holes; ++n) {
    const ui::Control& hole = ctx_.control(game::holeName(b, n));
    if (hit == &hole) return true;
    left = std::min(left, hole.windowLeft());
    top = std::min(top, hole.windowTop());
    right = std::max(right, hole.windowLeft() + hole.width());
    bottom = std::max(bottom, hole.windowTop() + hole.height());
  }
  for (int n = 1; n <= pegs; ++n)
    if (hit == ctx_.form.find(game::pegPrefix(b) + std::to_string(n))) return true;
  if (hit == ctx_.form.find(cross ? "bily" : "bily2")) return true;
  // Between the holes: the board's own picture, within the box of its holes.
  if (x < left || y < top || x >= right || y >= bottom) return false;
  return cross ? hit == ctx_.form.dragControl()
               : hit == ctx_.form.find("Image6") || hit == ctx_.form.find("Image22");
}

void Hints::rightClick(int x, int y) {
  if (onBoard(x, y)) ask();
}

void Hints::answered(const game::SolverWorker::Result& r) {
  if (!pending_ || !(pending_->question == game::BoardPosition{r.board, r.pegs})) return;
  // The board changed since the question (a jump, a choice, a new game):
  // the hint is for a board that is gone.
  if (!(game::readPosition(ctx_) == pending_->asked) ||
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
  answers_.ask(pending_->question);
}

void Hints::finish(const std::optional<game::SolverJump>& chosenWins) {
  const Pending p = std::move(*pending_);
  pending_.reset();
  ctx_.form.dispatch([&] {
    const std::optional<game::HintResult> r = game::applyHint(ctx_, p.asked, *p.answer, chosenWins);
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
  if (deadEnds_.check(ctx_)) note(kDeadEndCzech, kDeadEndEnglish);
}

void Hints::note(const char* czech, const char* english) {
  // The language is which entry of each pair of the menu shows.
  if (ui::Overlay* overlay = ctx_.services().overlay)
    overlay->showNote(ctx_.control("novahra").visible() ? czech : english);
}

}  // namespace app
