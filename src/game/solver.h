#pragma once
// The solver: can one peg still be left on a board, and by which jump?
// Standard C++ only; it knows the boards through the places of their holes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/boards.h"

namespace game {

// A set of holes, numbered as the layout numbers them: bit n - 1 is hole n
// (button1..button33 on the Cross, buttonb1..buttonb15 on the Triangle).
using HoleMask = std::uint64_t;

constexpr HoleMask holeBit(int n) { return HoleMask{1} << (n - 1); }

// A jump from the peg on hole `from` over the peg on hole `over` into the
// empty hole `to`.
struct SolverJump {
  int from = 0, over = 0, to = 0;
  friend bool operator==(const SolverJump&, const SolverJump&) = default;
};

struct SolverAnswer {
  bool anyJump = false;  // at least one jump can be made
  bool win = false;      // one peg can be left, on any hole
  SolverJump jump;       // with a win and more than one peg: the first jump of such a line
  bool stopped = false;  // the question was given up before an answer (see Solver::solve)
};

int holeCount(Board board);
// Every jump of the board, found from the places of its holes with the
// distances the moves use (two holes apart in a line, the peg between halfway).
const std::vector<SolverJump>& boardJumps(Board board);
// The holes of the board as a mask.
HoleMask allHoles(Board board);
// The pegs of a board at the start of a game.
HoleMask startPegs(Board board);
// The position after a jump (which must be possible).
HoleMask afterJump(HoleMask pegs, const SolverJump& j);

// Answers are exact: "no win" only when no line of jumps leaves one peg.
// On the Cross every position of a game from the start is answered within
// a few thousand positions searched, with a table built into the program
// (solver_table.h, 2 MB). One solver keeps what it learnt (positions proven
// lost or out of reach of any game, the last winning line) between
// questions, in 2 MB more. Not thread-safe: one solver per thread.
class Solver {
 public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Holes outside the board are ignored. When `stop` is given and becomes
  // true while the solver searches, it gives the question up soon after and
  // returns an answer with `stopped` set (`anyJump` is still right).
  SolverAnswer solve(Board board, HoleMask pegs, const std::atomic<bool>* stop = nullptr);

  // Forgets what was learnt between questions (keeps the memory for it).
  void clear();
  // Memory the solver holds beyond its own object, with the table of Cross
  // positions built into the program that it reads.
  std::size_t memoryBytes() const;

 private:
  struct Cross;
  std::unique_ptr<Cross> cross_;
};

}  // namespace game

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace game {

// A solver on a thread of its own, so that the window never waits for an
// answer. A question replaces the one before it (a search still running for
// the old one is given up), and the answer to the newest question is handed
// to `ready` on the worker's thread as soon as it is there.
class SolverWorker {
 public:
  struct Result {
    Board board;
    HoleMask pegs;  // the position asked about
    SolverAnswer answer;
  };
  // Runs on the worker's thread, once for each answer to a question that no
  // newer question has replaced, while the worker holds its lock: it must
  // not ask the worker again (hand the answer on, to the window's thread).
  using Ready = std::function<void(const Result&)>;

  explicit SolverWorker(Ready ready);
  // Gives up a question still searched and returns soon after: once it has
  // returned, `ready` runs no more.
  ~SolverWorker();
  SolverWorker(const SolverWorker&) = delete;
  SolverWorker& operator=(const SolverWorker&) = delete;

  void ask(Board board, HoleMask pegs);

 private:
  void run();
  Ready ready_;
  Solver solver_;
  std::mutex mutex_;
  std::condition_variable asked_;
  std::optional<std::pair<Board, HoleMask>> question_;  // not yet taken up
  std::atomic<bool> stop_{false};                       // a newer question came, or the worker ends
  bool quit_ = false;
  std::thread thread_;  // last: it starts when the rest is there
};

}  // namespace game
