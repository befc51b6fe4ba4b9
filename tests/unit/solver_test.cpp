// The solver against a plain exhaustive search: every peg set of the
// Triangle, Cross positions of random games at every depth, and hand-made
// positions; the boards' jumps and symmetries from the places of the holes;
// the worker that answers on a thread of its own.
#include "game/solver.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "game/boards.h"
#include "game/solver_cross.h"
#include "game/solver_table.h"

namespace {

using game::Board;
using game::holeBit;
using game::HoleMask;
using game::SolverJump;

bool legal(HoleMask p, const SolverJump& j) {
  return (p & holeBit(j.from)) && (p & holeBit(j.over)) && !(p & holeBit(j.to));
}

// The plain search: try every jump, remember every answer.
class Reference {
 public:
  explicit Reference(Board b) : board_(b) {}
  bool win(HoleMask p) {
    if (__builtin_popcountll(p) == 1) return true;
    if (auto it = known_.find(p); it != known_.end()) return it->second;
    bool w = false;
    for (const SolverJump& j : game::boardJumps(board_))
      if (legal(p, j) && win(game::afterJump(p, j))) {
        w = true;
        break;
      }
    known_[p] = w;
    return w;
  }
  bool anyJump(HoleMask p) const {
    for (const SolverJump& j : game::boardJumps(board_))
      if (legal(p, j)) return true;
    return false;
  }
  std::size_t known() const { return known_.size(); }

 private:
  Board board_;
  std::unordered_map<HoleMask, bool> known_;
};

// The answer agrees with the reference, and a win's jump is a legal jump
// after which the win is still there.
void expectExact(game::Solver& s, Reference& ref, Board b, HoleMask p) {
  const game::SolverAnswer a = s.solve(b, p);
  ASSERT_EQ(a.win, ref.win(p)) << std::hex << p;
  ASSERT_EQ(a.anyJump, ref.anyJump(p)) << std::hex << p;
  if (a.win && __builtin_popcountll(p) > 1) {
    ASSERT_TRUE(legal(p, a.jump)) << std::hex << p;
    ASSERT_TRUE(ref.win(game::afterJump(p, a.jump))) << std::hex << p;
  }
}

TEST(SolverBoards, JumpsFollowThePlacesOfTheHoles) {
  // The Cross: 19 lines of three holes in rows and columns, 38 in each of
  // two directions... counted by hand: 76 jumps; the Triangle: 18 lines, 36.
  EXPECT_EQ(game::boardJumps(Board::Cross).size(), 76u);
  EXPECT_EQ(game::boardJumps(Board::Triangle).size(), 36u);
  // The two jumps into the empty hole at the Triangle's start, and the four
  // into the Cross's centre.
  std::vector<SolverJump> into5, into17;
  for (const auto& j : game::boardJumps(Board::Triangle))
    if (legal(game::startPegs(Board::Triangle), j)) into5.push_back(j);
  for (const auto& j : game::boardJumps(Board::Cross))
    if (legal(game::startPegs(Board::Cross), j)) into17.push_back(j);
  EXPECT_EQ(into5, (std::vector<SolverJump>{{12, 8, 5}, {14, 9, 5}}));
  ASSERT_EQ(into17.size(), 4u);
  for (const auto& j : into17) EXPECT_EQ(j.to, 17);
}

// The symmetries of a board, as permutations of its hole numbers.
using Perm = std::vector<int>;

std::vector<Perm> crossSymmetries() {
  // Mirrors of the exact places about the centre hole (184, 216).
  std::vector<Perm> out;
  for (int k = 0; k < 8; ++k) {
    Perm p(34, 0);
    for (int n = 1; n <= 33; ++n) {
      game::Place h = game::crossHole(n);
      int x = h.left - 184, y = h.top - 216;
      if (k & 1) y = -y;
      if (k & 2) x = -x;
      if (k & 4) std::swap(x, y);
      for (int m = 1; m <= 33; ++m)
        if (game::crossHole(m).left == x + 184 && game::crossHole(m).top == y + 216) p[n] = m;
    }
    out.push_back(p);
  }
  return out;
}

std::vector<Perm> triangleSymmetries() {
  // The holes as (row - place, place, 4 - row): every order of the three is
  // a symmetry of the lines of jumps, though not of the places (the rows lie
  // 48 pixels apart, the holes of a row 60).
  std::vector<std::array<int, 3>> coord(16);
  int n = 0;
  for (int r = 0; r < 5; ++r)
    for (int k = 0; k <= r; ++k) coord[++n] = {r - k, k, 4 - r};
  std::vector<Perm> out;
  std::array<int, 3> order{0, 1, 2};
  do {
    Perm p(16, 0);
    for (int a = 1; a <= 15; ++a)
      for (int b = 1; b <= 15; ++b)
        if (coord[b] ==
            std::array<int, 3>{coord[a][order[0]], coord[a][order[1]], coord[a][order[2]]})
          p[a] = b;
    out.push_back(p);
  } while (std::next_permutation(order.begin(), order.end()));
  return out;
}

HoleMask apply(const Perm& p, HoleMask m) {
  HoleMask out = 0;
  for (std::size_t n = 1; n < p.size(); ++n)
    if (m & holeBit(static_cast<int>(n))) out |= holeBit(p[n]);
  return out;
}

TEST(SolverBoards, SymmetriesMapJumpsOntoJumps) {
  for (auto [board, syms] : {std::pair{Board::Cross, crossSymmetries()},
                             std::pair{Board::Triangle, triangleSymmetries()}}) {
    const auto& jumps = game::boardJumps(board);
    ASSERT_EQ(syms.size(), board == Board::Cross ? 8u : 6u);
    for (const Perm& p : syms) {
      for (std::size_t n = 1; n < p.size(); ++n) ASSERT_NE(p[n], 0);
      for (const SolverJump& j : jumps) {
        SolverJump image{p[j.from], p[j.over], p[j.to]};
        EXPECT_NE(std::find(jumps.begin(), jumps.end(), image), jumps.end());
      }
    }
  }
}

TEST(SolverTriangle, EveryPegSetAgreesWithThePlainSearch) {
  game::Solver s;
  Reference ref(Board::Triangle);
  const auto syms = triangleSymmetries();
  for (HoleMask p = 0; p < (HoleMask{1} << 15); ++p) {
    expectExact(s, ref, Board::Triangle, p);
    for (const Perm& sym : syms) ASSERT_EQ(s.solve(Board::Triangle, apply(sym, p)).win, ref.win(p));
  }
  // The start can be won (and is won on every hole's mirror image).
  EXPECT_TRUE(s.solve(Board::Triangle, game::startPegs(Board::Triangle)).win);
}

HoleMask holes(std::initializer_list<int> ns) {
  HoleMask m = 0;
  for (int n : ns) m |= holeBit(n);
  return m;
}

// Follows the solver's jumps to one peg: each must be legal.
int followLine(game::Solver& s, HoleMask p) {
  int jumps = 0;
  while (__builtin_popcountll(p) > 1) {
    const game::SolverAnswer a = s.solve(Board::Cross, p);
    if (!a.win || !legal(p, a.jump)) return -1;
    p = game::afterJump(p, a.jump);
    ++jumps;
  }
  return jumps;
}

TEST(SolverCross, HandMadePositions) {
  struct Case {
    const char* what;
    HoleMask pegs;
    bool win, anyJump;
  };
  const HoleMask all = game::allHoles(Board::Cross);
  const Case cases[] = {
      {"no peg", 0, false, false},
      {"a single peg in a corner of an arm", holes({1}), true, false},
      {"a single peg in the centre", holes({17}), true, false},
      {"two pegs apart", holes({1, 33}), false, false},
      {"two neighbours, room to jump", holes({16, 17}), true, true},
      {"two neighbours against the edge of an arm", holes({1, 2}), true, true},
      {"one jump from a win, the other peg far", holes({1, 2, 33}), false, true},
      {"the start", game::startPegs(Board::Cross), true, true},
      {"the start's first jump made", game::afterJump(game::startPegs(Board::Cross), {15, 16, 17}),
       true, true},
      {"every hole full", all, false, false},
      {"a dead end: the four arms' tips", holes({1, 3, 7, 13, 21, 27, 31, 33}), false, false},
      {"three in a row: the one jump leaves two apart", holes({7, 8, 9}), false, true},
      {"two and one beyond a gap: won", holes({7, 8, 10}), true, true},
      // Positions of games from the start that the search once needed
      // seconds for, each.
      {"a game's position of 27 pegs: lost", 0x1fffa7c7f, false, true},
      {"another of 27 pegs: lost", 0x1fffcbc7f, false, true},
      {"a game's position of 26 pegs: lost", 0x1fef6f3cf, false, true},
      // No game from the start reaches these: the table has nothing to say.
      {"the one hole in a corner of an arm: won", all & ~holeBit(1), true, true},
      {"a ring around the centre: no jump leaves one peg", holes({10, 11, 12, 16, 18, 22, 23, 24}),
       false, true},
  };
  game::Solver s;
  Reference ref(Board::Cross);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::SolverAnswer a = s.solve(Board::Cross, c.pegs);
    EXPECT_EQ(a.win, c.win);
    EXPECT_EQ(a.anyJump, c.anyJump);
    // Wins with many pegs are checked by following them (below); the plain
    // search would take long.
    if (__builtin_popcountll(c.pegs) < 20) expectExact(s, ref, Board::Cross, c.pegs);
    if (a.win) {
      EXPECT_GE(followLine(s, c.pegs), 0);
    }
  }
  // Holes beyond the board are no pegs.
  EXPECT_TRUE(s.solve(Board::Cross, holeBit(17) | (HoleMask{1} << 40)).win);
  EXPECT_TRUE(s.solve(Board::Triangle, holeBit(5) | (HoleMask{1} << 20)).win);
}

TEST(SolverCross, RandomPegSetsAgreeWithThePlainSearch) {
  // Pegs set at random, not by jumps: almost none of these positions is one
  // that a game from the start reaches, so the table knows nothing of them.
  std::mt19937_64 rng(3);
  game::Solver s;
  Reference ref(Board::Cross);
  int won = 0;
  for (int pegs = 4; pegs <= 14; ++pegs)
    for (int k = 0; k < 40; ++k) {
      HoleMask p = 0;
      while (__builtin_popcountll(p) < pegs) p |= holeBit(1 + static_cast<int>(rng() % 33));
      expectExact(s, ref, Board::Cross, p);
      won += ref.win(p);
    }
  EXPECT_GT(won, 20);
}

TEST(SolverCross, TheStartIsWonByFollowingTheAnswers) {
  game::Solver s;
  EXPECT_EQ(followLine(s, game::startPegs(Board::Cross)), 31);
}

TEST(SolverCross, TheTableAgreesWithThePlainSearch) {
  // The table built into the program holds the positions of games from the
  // start that can be won (those of 17 pegs and more through their
  // complements), every lost one of one level, and lost ones of other levels
  // that the search would take long for. Checked on the positions of a few
  // games, and on lost positions the search once needed more than 10,000
  // positions for. Half of the games take jumps to positions the table holds
  // as winnable while there are any, the others random jumps.
  using game::cross::toGrid;
  const game::cross::PositionTable& table = game::cross::positionTable();
  Reference ref(Board::Cross);
  std::mt19937_64 rng(5);
  int won = 0, allLost = 0;
  for (int game = 0; game < 4; ++game) {
    HoleMask p = game::startPegs(Board::Cross);
    for (;;) {
      const int n = __builtin_popcountll(p);
      if (n <= 18 || n == table.everyLostPegs()) {
        const bool w = ref.win(p);
        EXPECT_EQ(table.winnable(toGrid(p)), w) << std::hex << p;
        if (n == table.everyLostPegs()) {
          EXPECT_EQ(table.lost(toGrid(p)), !w) << std::hex << p;
          allLost += !w;
        } else if (table.lost(toGrid(p))) {
          EXPECT_FALSE(w) << std::hex << p;
        }
        won += w;
      }
      std::vector<HoleMask> next, winnable;
      for (const auto& j : game::boardJumps(Board::Cross))
        if (legal(p, j)) {
          next.push_back(game::afterJump(p, j));
          if (table.winnable(toGrid(next.back()))) winnable.push_back(next.back());
        }
      if (next.empty()) break;
      if (!winnable.empty() && game % 2) next = winnable;
      p = next[rng() % next.size()];
    }
  }
  EXPECT_GT(won, 20);
  EXPECT_GT(allLost, 0);
  for (HoleMask hard : {0x1c3c662ull, 0xcc963bull, 0x4e862374ull}) {
    EXPECT_FALSE(ref.win(hard)) << std::hex << hard;
    for (const Perm& sym : crossSymmetries())
      EXPECT_TRUE(table.lost(toGrid(apply(sym, hard)))) << std::hex << hard;
  }
  // Positions no game reaches are not held.
  EXPECT_FALSE(table.winnable(toGrid(game::allHoles(Board::Cross) & ~holeBit(1))));
  EXPECT_FALSE(table.lost(toGrid(holes({10, 11, 12, 16, 18, 22, 23, 24}))));
}

TEST(SolverCross, RandomGamesAgreeWithThePlainSearchAtEveryDepth) {
  // Positions of random games from the start. The plain search is exact but
  // slow where many pegs are left, so it checks the positions with up to
  // kPlainUpTo pegs; above, a win is checked by following its jumps down to
  // one peg, and a loss against the plain search where it can tell.
  constexpr int kPlainUpTo = 17;
  std::mt19937_64 rng(7);
  game::Solver s;
  Reference ref(Board::Cross);
  std::map<int, int> perPegs;
  int checked = 0;
  for (int game = 0; game < 80; ++game) {
    HoleMask p = game::startPegs(Board::Cross);
    for (;;) {
      const int n = __builtin_popcountll(p);
      if (n <= kPlainUpTo) {
        expectExact(s, ref, Board::Cross, p);
        ++perPegs[n];
        ++checked;
      } else {
        const game::SolverAnswer a = s.solve(Board::Cross, p);
        ASSERT_EQ(a.anyJump, ref.anyJump(p));
        ASSERT_FALSE(a.stopped);
        if (a.win) {
          ASSERT_GT(followLine(s, p), 0) << std::hex << p;
        }
        ++perPegs[n];
        ++checked;
      }
      std::vector<HoleMask> next;
      for (const auto& j : game::boardJumps(Board::Cross))
        if (legal(p, j)) next.push_back(game::afterJump(p, j));
      if (next.empty()) break;
      p = next[rng() % next.size()];
    }
  }
  EXPECT_GT(checked, 1500);
  // Random games seldom get below four pegs before a dead end: the hand-made
  // positions above have those.
  for (int n = 4; n <= 32; ++n) EXPECT_GT(perPegs[n], 0) << n << " pegs";
  std::printf("%d positions checked, %zu known to the plain search\n", checked, ref.known());
}

// What a worker handed over, as its callback got it on the worker's thread.
class Delivered {
 public:
  void add(const game::SolverWorker::Result& r) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(r);
    }
    changed_.notify_all();
  }
  // The results once there are `n` (or what came within a minute).
  std::vector<game::SolverWorker::Result> waitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(1), [&] { return results_.size() >= n; });
    return results_;
  }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<game::SolverWorker::Result> results_;
};

// A position no game from the start reaches that the search alone takes
// about 26 minutes for (lost): within a test, a question that only ends when
// it is given up.
constexpr HoleMask kEndless = 0x1d7f7ee67;

TEST(SolverWorker, HandsOverTheAnswerToTheNewestQuestionOnly) {
  Delivered got;
  {
    game::SolverWorker worker([&](const game::SolverWorker::Result& r) { got.add(r); });
    worker.ask(Board::Cross, kEndless);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // its search under way
    // A newer question replaces it: its search is given up, its answer never comes.
    const HoleMask triangle = game::startPegs(Board::Triangle);
    worker.ask(Board::Triangle, triangle);
    std::vector<game::SolverWorker::Result> r = got.waitFor(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].board, Board::Triangle);
    EXPECT_EQ(r[0].pegs, triangle);
    EXPECT_TRUE(r[0].answer.win);
    EXPECT_TRUE(legal(triangle, r[0].answer.jump));
    // The next question is answered too, on the other board.
    const HoleMask cross = game::startPegs(Board::Cross);
    worker.ask(Board::Cross, cross);
    r = got.waitFor(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].board, Board::Cross);
    EXPECT_EQ(r[1].pegs, cross);
    EXPECT_TRUE(r[1].answer.win);
    EXPECT_FALSE(r[1].answer.stopped);
  }
  EXPECT_EQ(got.count(), 2u) << "an answer came for a question that was replaced";
}

TEST(SolverWorker, EndsWhileAQuestionIsSearchedAndHandsNothingOver) {
  // Made and ended with the question just asked and with its search well
  // under way: either way the worker ends at once (the search alone would
  // outlast the test's time limit) and its callback runs no more.
  for (auto searched : {std::chrono::milliseconds(0), std::chrono::milliseconds(200)}) {
    Delivered got;
    {
      game::SolverWorker worker([&](const game::SolverWorker::Result& r) { got.add(r); });
      worker.ask(Board::Cross, kEndless);
      std::this_thread::sleep_for(searched);
    }
    EXPECT_EQ(got.count(), 0u);
  }
}

}  // namespace
