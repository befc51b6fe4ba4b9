#include "game/solver.h"

#include <algorithm>
#include <array>

#include "game/boards.h"
#include "game/solver_search.h"
#include "game/solver_table.h"

namespace game {

namespace {

Place holePlace(Board board, int n) {
  return board == Board::Cross ? crossHole(n) : triangleHole(n);
}

// The jumps of a board from the places of its holes: the hole jumped to lies
// two steps away along one of the board's directions, the jumped peg halfway.
std::vector<SolverJump> findJumps(Board board) {
  static constexpr int kCrossSteps[][2] = {{0, 48}, {0, -48}, {48, 0}, {-48, 0}};
  static constexpr int kTriangleSteps[][2] = {{30, 48},   {-30, 48}, {30, -48},
                                              {-30, -48}, {60, 0},   {-60, 0}};
  std::vector<std::array<int, 2>> steps;
  if (board == Board::Cross)
    for (auto& s : kCrossSteps) steps.push_back({s[0], s[1]});
  else
    for (auto& s : kTriangleSteps) steps.push_back({s[0], s[1]});
  const int holes = holeCount(board);
  auto holeAt = [&](int left, int top) {
    for (int n = 1; n <= holes; ++n) {
      Place p = holePlace(board, n);
      if (p.left == left && p.top == top) return n;
    }
    return 0;
  };
  std::vector<SolverJump> out;
  for (int from = 1; from <= holes; ++from) {
    Place f = holePlace(board, from);
    for (const auto& s : steps) {
      int over = holeAt(f.left + s[0], f.top + s[1]);
      int to = holeAt(f.left + 2 * s[0], f.top + 2 * s[1]);
      if (over && to) out.push_back({from, over, to});
    }
  }
  return out;
}

// The Triangle has 2^15 positions: all of them are solved once, the first
// time a Triangle question comes. Per position: 0 lost, 255 one peg (won),
// otherwise 1 + the index in boardJumps of a jump that keeps the win.
constexpr std::uint8_t kLost = 0, kOnePeg = 255;

const std::vector<std::uint8_t>& triangleTable() {
  static const std::vector<std::uint8_t> table = [] {
    const auto& jumps = boardJumps(Board::Triangle);
    std::vector<std::uint8_t> t(std::size_t{1} << kTriangleHoles, kLost);
    // A jump takes one peg off, so positions are solved in order of their pegs.
    for (int pegs = 1; pegs <= kTriangleHoles; ++pegs)
      for (HoleMask m = 0; m < t.size(); ++m) {
        if (__builtin_popcountll(m) != pegs) continue;
        if (pegs == 1) {
          t[m] = kOnePeg;
          continue;
        }
        for (std::size_t i = 0; i < jumps.size(); ++i) {
          const SolverJump& j = jumps[i];
          if ((m & holeBit(j.from)) && (m & holeBit(j.over)) && !(m & holeBit(j.to)) &&
              t[afterJump(m, j)] != kLost) {
            t[m] = static_cast<std::uint8_t>(i + 1);
            break;
          }
        }
      }
    return t;
  }();
  return table;
}

bool canJump(Board board, HoleMask pegs) {
  for (const SolverJump& j : boardJumps(board))
    if ((pegs & holeBit(j.from)) && (pegs & holeBit(j.over)) && !(pegs & holeBit(j.to)))
      return true;
  return false;
}

}  // namespace

// The Cross: the search of solver_search.cpp on the table built into the
// program.
struct Solver::Cross {
  cross::Search search{cross::positionTable()};
};

// ---------------------------------------------------------------------------

int holeCount(Board board) { return board == Board::Cross ? kCrossHoles : kTriangleHoles; }

const std::vector<SolverJump>& boardJumps(Board board) {
  static const std::vector<SolverJump> cross = findJumps(Board::Cross);
  static const std::vector<SolverJump> triangle = findJumps(Board::Triangle);
  return board == Board::Cross ? cross : triangle;
}

HoleMask allHoles(Board board) { return (HoleMask{1} << holeCount(board)) - 1; }

HoleMask startPegs(Board board) {
  return allHoles(board) & ~holeBit(board == Board::Cross ? 17 : 5);
}

HoleMask afterJump(HoleMask pegs, const SolverJump& j) {
  return (pegs & ~holeBit(j.from) & ~holeBit(j.over)) | holeBit(j.to);
}

Solver::Solver() = default;
Solver::~Solver() = default;

SolverAnswer Solver::solve(Board board, HoleMask pegs, const std::atomic<bool>* stop) {
  pegs &= allHoles(board);
  if (board == Board::Triangle) {
    SolverAnswer a;
    a.anyJump = canJump(board, pegs);
    const std::uint8_t t = triangleTable()[pegs];
    a.win = t != kLost;
    if (a.win && t != kOnePeg) a.jump = boardJumps(board)[t - 1];
    return a;
  }
  if (!cross_) cross_ = std::make_unique<Cross>();
  return cross_->search.solve(pegs, stop);
}

void Solver::clear() {
  if (cross_) cross_->search.clear();
}

std::size_t Solver::memoryBytes() const { return cross_ ? cross_->search.memoryBytes() : 0; }

}  // namespace game

namespace game {

SolverWorker::SolverWorker(Ready ready) : ready_(std::move(ready)), thread_([this] { run(); }) {}

SolverWorker::~SolverWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    stop_ = true;
  }
  asked_.notify_all();
  thread_.join();
}

void SolverWorker::ask(Board board, HoleMask pegs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    question_ = {board, pegs};
    stop_ = true;
  }
  asked_.notify_all();
}

void SolverWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    asked_.wait(lock, [this] { return quit_ || question_.has_value(); });
    if (quit_) return;
    const auto [board, pegs] = *question_;
    question_.reset();
    stop_ = false;
    lock.unlock();
    const SolverAnswer a = solver_.solve(board, pegs, &stop_);
    lock.lock();
    if (quit_) return;
    // A newer question came while this one was searched: it is answered next.
    if (!a.stopped && !question_) ready_(Result{board, pegs, a});
  }
}

}  // namespace game
