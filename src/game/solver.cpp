#include "game/solver.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <tuple>

#include "game/boards.h"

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
    for (auto& s : steps) {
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

// ---------------------------------------------------------------------------
// The Cross: a 7 x 7 grid in a 64-bit word, row r in byte r, column c in bit
// c of it (bit 7 of every byte and byte 7 stay empty, so shifts by 1 and 8
// move pegs along rows and columns without wrapping onto the board).
using Bits = std::uint64_t;

constexpr Bits cell(int row, int column) { return Bits{1} << (row * 8 + column); }

constexpr Bits crossGrid() {
  Bits b = 0;
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c)
      if ((r >= 2 && r <= 4) || (c >= 2 && c <= 4)) b |= cell(r, c);
  return b;
}
constexpr Bits kGrid = crossGrid();

// Holes are numbered row by row, left to right, so the hole mask is the grid's
// rows packed together: 3, 3, 7, 7, 7, 3, 3 holes.
constexpr Bits toGrid(HoleMask h) {
  return ((h & 0x7) << 2) | (((h >> 3) & 0x7) << 10) | (((h >> 6) & 0x7F) << 16) |
         (((h >> 13) & 0x7F) << 24) | (((h >> 20) & 0x7F) << 32) | (((h >> 27) & 0x7) << 42) |
         (((h >> 30) & 0x7) << 50);
}
constexpr HoleMask toHoles(Bits b) {
  return ((b >> 2) & 0x7) | (((b >> 10) & 0x7) << 3) | (((b >> 16) & 0x7F) << 6) |
         (((b >> 24) & 0x7F) << 13) | (((b >> 32) & 0x7F) << 20) | (((b >> 42) & 0x7) << 27) |
         (((b >> 50) & 0x7) << 30);
}
static_assert(toGrid((HoleMask{1} << kCrossHoles) - 1) == kGrid);

// The eight symmetries of the Cross: mirror top to bottom, left to right, and
// across the diagonal, in every combination.
Bits mirrorRows(Bits b) { return __builtin_bswap64(b) >> 8; }
Bits mirrorColumns(Bits b) {
  b = ((b >> 1) & 0x5555555555555555ull) | ((b & 0x5555555555555555ull) << 1);
  b = ((b >> 2) & 0x3333333333333333ull) | ((b & 0x3333333333333333ull) << 2);
  b = ((b >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((b & 0x0F0F0F0F0F0F0F0Full) << 4);
  return b >> 1;
}
Bits mirrorDiagonal(Bits b) {
  Bits t = (b ^ (b >> 7)) & 0x00AA00AA00AA00AAull;
  b ^= t ^ (t << 7);
  t = (b ^ (b >> 14)) & 0x0000CCCC0000CCCCull;
  b ^= t ^ (t << 14);
  t = (b ^ (b >> 28)) & 0x00000000F0F0F0F0ull;
  b ^= t ^ (t << 28);
  return b;
}
Bits symmetry(int k, Bits b) {
  if (k & 1) b = mirrorRows(b);
  if (k & 2) b = mirrorColumns(b);
  if (k & 4) b = mirrorDiagonal(b);
  return b;
}
// One position for all eight images of it: the one with the smallest hole mask.
HoleMask canonical(Bits b) {
  const Bits r = mirrorRows(b), c = mirrorColumns(b), rc = mirrorColumns(r);
  const Bits d = mirrorDiagonal(b), dr = mirrorDiagonal(r), dc = mirrorDiagonal(c),
             drc = mirrorDiagonal(rc);
  return toHoles(std::min({b, r, c, rc, d, dr, dc, drc}));
}

int count(Bits b) { return __builtin_popcountll(b); }

// Colour counting: colour the holes by (row + column) mod 3, and again by
// (row - column) mod 3. A jump's three holes have three different colours of
// each kind, so every jump flips the parity of the pegs of every colour:
// which colours have the same parity never changes. A single peg on hole t
// has the parities of t, so only the holes whose parities agree with the
// position's can hold the last peg.
struct Colours {
  std::array<std::array<Bits, 3>, 2> of{};
  std::array<Bits, 16> endsOf{};  // by parity signature: the holes a last peg may be on
  int signature(Bits p) const {
    int s = 0;
    for (int k = 0; k < 2; ++k) {
      const int a = count(p & of[k][0]) & 1, b = count(p & of[k][1]) & 1,
                c = count(p & of[k][2]) & 1;
      s |= ((a ^ b) | ((b ^ c) << 1)) << (2 * k);
    }
    return s;
  }
};

// A pagoda function as bit planes: weight = plane1 + 2 * plane2 - minus.
struct Pagoda {
  Bits plane1 = 0, plane2 = 0, minus = 0;
  int need = 0;  // the weight of the last hole
  int value(Bits p) const { return count(p & plane1) + 2 * count(p & plane2) - count(p & minus); }
};

struct PagodaSource {
  int row, column;
  int w[49];
};
constexpr PagodaSource kPagodas[] = {
#include "game/solver_pagodas.inc"
};

struct CrossTables {
  Colours colours;
  std::array<std::vector<Pagoda>, 64> pagodasOf;         // by the grid bit of the last hole
  std::array<std::array<std::uint8_t, 256>, 7> order{};  // how far out the pegs lie, by row byte
};

const CrossTables& crossTables() {
  static const CrossTables t = [] {
    CrossTables t;
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 7; ++c)
        if (kGrid & cell(r, c)) {
          t.colours.of[0][(r + c) % 3] |= cell(r, c);
          t.colours.of[1][(r - c + 9) % 3] |= cell(r, c);
        }
    for (int i = 0; i < 64; ++i)
      if (kGrid >> i & 1) t.colours.endsOf[t.colours.signature(Bits{1} << i)] |= Bits{1} << i;
    // Every mirror image of a pagoda function is one too.
    std::set<std::tuple<Bits, Bits, Bits, int>> seen;
    for (const PagodaSource& s : kPagodas)
      for (int k = 0; k < 8; ++k) {
        Pagoda p;
        for (int r = 0; r < 7; ++r)
          for (int c = 0; c < 7; ++c) {
            if (!(kGrid & cell(r, c))) continue;
            const int w = s.w[r * 7 + c];
            const Bits at = symmetry(k, cell(r, c));
            if (w < -1 || w > 3) throw std::logic_error("pagoda weight out of range");
            if (w < 0) p.minus |= at;
            if (w > 0 && (w & 1)) p.plane1 |= at;
            if (w > 0 && (w & 2)) p.plane2 |= at;
          }
        const Bits end = symmetry(k, cell(s.row, s.column));
        p.need = p.value(end);
        const int bit = __builtin_ctzll(end);
        if (seen.insert({p.plane1 | end, p.plane2, p.minus, bit}).second)
          t.pagodasOf[bit].push_back(p);
      }
    for (int r = 0; r < 7; ++r)
      for (int v = 0; v < 256; ++v) {
        int s = 0;
        for (int c = 0; c < 7; ++c)
          if ((v >> c & 1) && (kGrid & cell(r, c))) {
            const int d = std::abs(r - 3) + std::abs(c - 3);
            s += d * d;
          }
        t.order[r][v] = static_cast<std::uint8_t>(s);
      }
    return t;
  }();
  return t;
}

// The four directions of the Cross as shifts of the grid: right, down, left, up.
constexpr int kShifts[4] = {1, 8, -1, -8};

}  // namespace

// ---------------------------------------------------------------------------

struct Solver::Cross {
  // Positions proven lost, one for all eight images. A bucket holds four
  // 16-bit tags; the hole mask (33 bits) is scrambled by a bijection, its low
  // bits choose the bucket and the rest is the tag, so a hit is exact. A full
  // bucket gives up an old entry: that costs time, never a wrong answer.
  static constexpr int kBucketBits = 19;
  std::vector<std::uint64_t> lost = std::vector<std::uint64_t>(std::size_t{1} << kBucketBits);
  // The last winning line found: its positions (grid) and their jumps.
  std::vector<std::pair<Bits, SolverJump>> line;

  const CrossTables& tables = crossTables();
  const std::atomic<bool>* stop = nullptr;
  bool stopped = false;  // given up: asked to stop, or out of this round's budget
  bool outOfBudget = false;
  std::uint64_t budget = 0;
  std::uint32_t sinceCheck = 0;
  std::uint64_t round = 0;
  std::vector<std::pair<Bits, SolverJump>> path;  // the jumps made on the way down

  static std::uint64_t scramble(HoleMask h) {
    constexpr std::uint64_t k33 = (std::uint64_t{1} << 33) - 1;
    h = (h * 0x1F3A5C6D7ull) & k33;
    h ^= h >> 16;
    h = (h * 0x0B4C5D3E1ull) & k33;
    h ^= h >> 13;
    return h;
  }
  bool isLost(HoleMask key) const {
    const std::uint64_t h = scramble(key);
    const std::uint64_t bucket = lost[h & ((1u << kBucketBits) - 1)];
    const std::uint64_t tag = (h >> kBucketBits) + 1;
    for (int i = 0; i < 4; ++i)
      if (((bucket >> (16 * i)) & 0xFFFF) == tag) return true;
    return false;
  }
  void markLost(HoleMask key) {
    const std::uint64_t h = scramble(key);
    std::uint64_t& bucket = lost[h & ((1u << kBucketBits) - 1)];
    const std::uint64_t tag = (h >> kBucketBits) + 1;
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t t = (bucket >> (16 * i)) & 0xFFFF;
      if (t == tag) return;
      if (t == 0) {
        bucket |= tag << (16 * i);
        return;
      }
    }
    // Full: the newest entry replaces one chosen by the tag.
    const int i = static_cast<int>(tag & 3);
    bucket = (bucket & ~(std::uint64_t{0xFFFF} << (16 * i))) | (tag << (16 * i));
  }

  // The holes where the last peg of `p` may still lie, among `ends`.
  Bits possibleEnds(Bits p, Bits ends) const {
    ends &= tables.colours.endsOf[tables.colours.signature(p)];
    Bits out = 0;
    for (Bits e = ends; e; e &= e - 1) {
      const int t = __builtin_ctzll(e);
      bool ok = true;
      for (const Pagoda& g : tables.pagodasOf[t])
        if (g.value(p) < g.need) {
          ok = false;
          break;
        }
      if (ok) out |= Bits{1} << t;
    }
    return out;
  }

  int outwards(Bits p) const {
    int s = 0;
    for (int r = 0; r < 7; ++r) s += tables.order[r][(p >> (8 * r)) & 0xFF];
    return s;
  }

  static SolverJump jumpOf(Bits from, int shift) {
    const Bits over = shift > 0 ? from << shift : from >> -shift;
    const Bits to = shift > 0 ? from << (2 * shift) : from >> (-2 * shift);
    return {__builtin_ctzll(toHoles(from)) + 1, __builtin_ctzll(toHoles(over)) + 1,
            __builtin_ctzll(toHoles(to)) + 1};
  }

  // Can `p` (with `pegs` pegs) be brought down to one peg? On success `path`
  // holds the jumps of such a line from `p` on.
  bool win(Bits p, int pegs, Bits ends) {
    if (pegs == 1) return true;
    if (stopped) return false;
    if (budget == 0) {
      stopped = outOfBudget = true;
      return false;
    }
    --budget;
    if (stop && ++sinceCheck >= 4096) {
      sinceCheck = 0;
      if (stop->load(std::memory_order_relaxed)) stopped = true;
    }
    ends = possibleEnds(p, ends);
    if (!ends) return false;
    const HoleMask key = canonical(p);
    if (isLost(key)) return false;

    struct Child {
      Bits p;
      Bits from;
      int shift;
      int order;
    };
    Child children[76];
    int n = 0;
    const Bits empty = kGrid & ~p;
    for (int shift : kShifts) {
      Bits froms = shift > 0 ? p & (p >> shift) & (empty >> (2 * shift))
                             : p & (p << -shift) & (empty << (-2 * shift));
      for (; froms; froms &= froms - 1) {
        const Bits f = froms & -froms;
        const Bits o = shift > 0 ? f << shift : f >> -shift;
        const Bits t = shift > 0 ? f << (2 * shift) : f >> (-2 * shift);
        const Bits c = p ^ f ^ o ^ t;
        // After the first round the order is shuffled a little, differently
        // in every round: a line missed in one round is often found at once
        // in the next.
        const int noise =
            round ? static_cast<int>(scramble(toHoles(c) + round * 0x5DEECE66Dull) % 24) : 0;
        children[n++] = {c, f, shift, outwards(c) + noise};
      }
    }
    // Moves that leave the pegs nearer the middle first: lines to one peg are
    // found sooner that way.
    std::stable_sort(children, children + n,
                     [](const Child& a, const Child& b) { return a.order < b.order; });
    for (int i = 0; i < n; ++i) {
      if (win(children[i].p, pegs - 1, ends)) {
        path.push_back({p, jumpOf(children[i].from, children[i].shift)});
        return true;
      }
      if (stopped) return false;
    }
    markLost(key);
    return false;
  }

  SolverAnswer solve(HoleMask holes, const std::atomic<bool>* stopFlag) {
    SolverAnswer a;
    const Bits p = toGrid(holes);
    a.anyJump = canJump(Board::Cross, holes);
    const int pegs = count(p);
    if (pegs == 1) {
      a.win = true;
      return a;
    }
    if (pegs == 0 || !a.anyJump) return a;
    for (std::size_t i = 0; i < line.size(); ++i)
      if (line[i].first == p) {
        a.win = true;
        a.jump = line[i].second;
        return a;
      }
    stop = stopFlag;
    sinceCheck = 0;
    // Rounds with a growing budget of positions: most positions with many
    // pegs can be won in many ways, and a search that has run into a large
    // lost part of the board is better begun again in another order than
    // finished. What a round proved lost stays proven for the next.
    for (round = 0, budget = 0;; ++round) {
      budget = std::uint64_t{2000} << std::min<std::uint64_t>(2 * round, 40);
      stopped = outOfBudget = false;
      path.clear();
      a.win = win(p, pegs, kGrid);
      if (!outOfBudget) break;
    }
    if (stopped) {
      a.win = false;
      a.stopped = true;
      return a;
    }
    if (a.win) {
      // The jumps were collected on the way back up: the first is last.
      line.assign(path.rbegin(), path.rend());
      a.jump = line.front().second;
    }
    return a;
  }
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
  return cross_->solve(pegs, stop);
}

void Solver::clear() {
  if (!cross_) return;
  std::fill(cross_->lost.begin(), cross_->lost.end(), 0);
  cross_->line.clear();
}

std::size_t Solver::memoryBytes() const {
  if (!cross_) return 0;
  return sizeof(Cross) + cross_->lost.capacity() * sizeof(std::uint64_t) +
         (cross_->line.capacity() + cross_->path.capacity()) * sizeof(cross_->line[0]);
}

}  // namespace game

namespace game {

SolverWorker::SolverWorker() : thread_([this] { run(); }) {}

SolverWorker::~SolverWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    newer_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SolverWorker::ask(Board board, HoleMask pegs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    question_ = {board, pegs};
    result_.reset();
    newer_ = true;
  }
  changed_.notify_all();
}

std::optional<SolverWorker::Result> SolverWorker::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Result> r = std::move(result_);
  result_.reset();
  return r;
}

SolverWorker::Result SolverWorker::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return result_.has_value(); });
  Result r = *result_;
  result_.reset();
  return r;
}

void SolverWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || question_.has_value(); });
    if (quit_) return;
    const auto [board, pegs] = *question_;
    question_.reset();
    newer_ = false;
    lock.unlock();
    SolverAnswer a = solver_.solve(board, pegs, &newer_);
    lock.lock();
    // A newer question came while this one was searched: it is answered next.
    if (!a.stopped && !question_) {
      result_ = Result{board, pegs, a};
      changed_.notify_all();
    }
  }
}

}  // namespace game
