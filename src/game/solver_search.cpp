#include "game/solver_search.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "game/solver_cross.h"

namespace game::cross {

namespace {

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

struct Tables {
  Colours colours;
  std::array<std::vector<Pagoda>, 64> pagodasOf;         // by the grid bit of the last hole
  std::array<std::array<std::uint8_t, 256>, 7> order{};  // how far out the pegs lie, by row byte
};

const Tables& tables() {
  static const Tables t = [] {
    Tables t;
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

// Positions proven one thing or another (lost; not reachable from the
// start), one for all eight images. A bucket holds four 16-bit tags; the hole
// mask (33 bits) is scrambled by a bijection, its low bits choose the bucket
// and the rest is the tag, so a hit is exact. A full bucket gives up an old
// entry: that costs time, never a wrong answer.
class ProvenSet {
 public:
  static constexpr int kBucketBits = 17;  // so that a tag (16 bits, never 0) is the rest
  ProvenSet() : buckets_(std::size_t{1} << kBucketBits) {}

  static std::uint64_t scramble(std::uint64_t h) {
    constexpr std::uint64_t k33 = (std::uint64_t{1} << 33) - 1;
    h = (h * 0x1F3A5C6D7ull) & k33;
    h ^= h >> 16;
    h = (h * 0x0B4C5D3E1ull) & k33;
    h ^= h >> 13;
    return h;
  }
  bool has(std::uint64_t key) const {
    const std::uint64_t h = scramble(key);
    const std::uint64_t bucket = buckets_[h & ((std::uint64_t{1} << kBucketBits) - 1)];
    const std::uint64_t tag = (h >> kBucketBits) + 1;
    for (int i = 0; i < 4; ++i)
      if (((bucket >> (16 * i)) & 0xFFFF) == tag) return true;
    return false;
  }
  void add(std::uint64_t key) {
    const std::uint64_t h = scramble(key);
    std::uint64_t& bucket = buckets_[h & ((std::uint64_t{1} << kBucketBits) - 1)];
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
  void clear() { std::fill(buckets_.begin(), buckets_.end(), 0); }
  std::size_t bytes() const { return buckets_.capacity() * sizeof(std::uint64_t); }

 private:
  std::vector<std::uint64_t> buckets_;
};

SolverJump jumpOf(Bits from, Bits over, Bits to) {
  return {__builtin_ctzll(toHoles(from)) + 1, __builtin_ctzll(toHoles(over)) + 1,
          __builtin_ctzll(toHoles(to)) + 1};
}

}  // namespace

// How a question is answered:
// - a position of a game from the start that can be won is found in the
//   table's winnable positions, and so is a jump that keeps the win: a
//   look-up per jump;
// - any other position is lost, or no game from the start reaches it. Two
//   searches run in turns, each with a growing budget of positions: the
//   search down, for a line of jumps to one peg (which proves a loss when it
//   finds none), and the search up, for a way back to the start (which proves
//   a loss when it finds one: the position is then a game's position that
//   the table does not hold as winnable). The first is quick with few pegs,
//   the second with many. The table's lost positions cut both short: all of
//   those of one level, and those of other levels that the searches would
//   take long for.
// Every answer is exact, for any position: what the table holds is known
// for certain, and what it does not hold is never taken for an answer.
struct Search::State {
  static constexpr int kUpFirst = 13;            // above this many pegs the search up comes first
  static constexpr unsigned kFirstBudget = 256;  // positions; doubled every round

  explicit State(const PositionTable& t) : known(t) {}

  const PositionTable& known;
  const Tables& tables = cross::tables();
  ProvenSet lost;         // positions from which one peg cannot be left
  ProvenSet unreachable;  // positions no game from the start reaches
  // The last winning line found by searching: its positions (grid) and jumps.
  std::vector<std::pair<Bits, SolverJump>> line;
  std::vector<std::pair<Bits, SolverJump>> path;  // the jumps made on the way down

  const std::atomic<bool>* stop = nullptr;
  // The question is known to be no position of a game from the start, so
  // positions further down may be winnable ones of the table. (Below a game's
  // position that the table does not hold as winnable, every one is lost.)
  bool unknownToTable = false;
  bool stopped = false;  // given up: asked to stop, or out of this round's budget
  bool outOfBudget = false;
  std::uint64_t budget = 0, visited = 0;
  std::uint32_t sinceCheck = 0;
  std::uint64_t round = 0;

  // The searches count pegs all the time (colours, pagoda functions). On x86
  // they are built twice from the same bodies, with the processor's
  // population count instruction and without it for the processors that lack
  // it, and the first Search picks the pair this processor runs. (Clones that
  // the loader picks run before anything else in the program, the runtime of
  // a sanitizer included, which they then crash.)
  struct Portable;
  struct WithPopcnt;
  struct Searches {
    bool (*win)(State&, Bits p, int pegs, Bits ends);
    bool (*reachable)(State&, Bits p, int pegs);
  };
  static const Searches& searchesForThisProcessor();
  const Searches& searches = searchesForThisProcessor();

  // The holes where the last peg of `p` may still lie, among `ends`. The
  // body of Kind::possibleEnds.
  [[gnu::always_inline]] Bits possibleEnds(Bits p, Bits ends) const {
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

  // One more position visited: false when the search must give up.
  bool spend() {
    if (stopped) return false;
    if (budget == 0) {
      stopped = outOfBudget = true;
      return false;
    }
    --budget;
    ++visited;
    if (stop && ++sinceCheck >= 4096) {
      sinceCheck = 0;
      if (stop->load(std::memory_order_relaxed)) stopped = true;
    }
    return !stopped;
  }

  struct Child {
    Bits p;
    Bits from, over, to;
    int order;
  };
  // The positions after each jump on `p`, those that leave the pegs nearer
  // the middle first (lines to one peg are found sooner that way); after the
  // first round the order is shuffled a little, differently in every round:
  // a line missed in one round is often found at once in the next.
  int children(Bits p, Child (&out)[76]) const {
    int n = 0;
    forEachJump(p, [&](Bits f, Bits o, Bits t) {
      const Bits c = p ^ f ^ o ^ t;
      int order = outwards(c);
      if (round)
        order += static_cast<int>(ProvenSet::scramble(toHoles(c) + round * 0x5DEECE66Dull) % 24);
      // In order as they come (few jumps: an insertion sort), ties kept in
      // the order of the jumps.
      int i = n++;
      for (; i > 0 && out[i - 1].order > order; --i) out[i] = out[i - 1];
      out[i] = {c, f, o, t, order};
    });
    return n;
  }

  // Can `p` (with `pegs` pegs) be brought down to one peg? On success `path`
  // holds the jumps of such a line from `p` on, down to one peg or to a
  // position the table holds as winnable. The body of Kind::win.
  template <class Kind>
  [[gnu::always_inline]] bool win(Bits p, int pegs, Bits ends) {
    if (pegs == 1) return true;
    if (!spend()) return false;
    ends = Kind::possibleEnds(*this, p, ends);
    if (!ends) return false;
    const std::uint64_t key = canonical(p);
    if (lost.has(key) || known.lost(p)) return false;
    if (unknownToTable && known.winnable(p)) return true;
    Child next[76];
    const int n = children(p, next);
    for (int i = 0; i < n; ++i) {
      if (Kind::win(*this, next[i].p, pegs - 1, ends)) {
        path.push_back({p, jumpOf(next[i].from, next[i].over, next[i].to)});
        return true;
      }
      if (stopped) return false;
    }
    lost.add(key);
    return false;
  }

  // Can a game from the start reach `p` (with `pegs` pegs)? The positions one
  // jump before `p` are tried, and before them, up to a position the table
  // holds: any winnable or lost one, and at the level where it holds every
  // lost one, no other. A position before `p` is only tried when its
  // complement can still be brought down to one peg in the centre (colours
  // and pagoda functions), as the complement of every game's position can.
  // The body of Kind::reachable.
  template <class Kind>
  [[gnu::always_inline]] bool reachable(Bits p, int pegs) {
    if (!spend()) return false;
    if (known.winnable(p) || known.lost(p)) return true;
    if (pegs == known.everyLostPegs() || pegs >= 32) return false;  // (the start is winnable)
    const std::uint64_t key = canonical(p);
    if (unreachable.has(key)) return false;
    Child before[76];
    const int n = children(complement(p), before);
    for (int i = 0; i < n; ++i) {
      if (!Kind::possibleEnds(*this, before[i].p, kCentre)) continue;
      if (Kind::reachable(*this, complement(before[i].p), pegs + 1)) return true;
      if (stopped) return false;
    }
    unreachable.add(key);
    return false;
  }

  SolverAnswer solve(std::uint64_t holes, const std::atomic<bool>* stopFlag) {
    SolverAnswer a;
    const Bits p = toGrid(holes & ((std::uint64_t{1} << 33) - 1));
    visited = 0;
    forEachJump(p, [&](Bits, Bits, Bits) { a.anyJump = true; });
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
    if (known.winnable(p)) {
      // A jump to another winnable position of the table: there is one.
      round = 0;
      Child next[76];
      const int n = children(p, next);
      for (int i = 0; i < n; ++i)
        if (known.winnable(next[i].p)) {
          a.win = true;
          a.jump = jumpOf(next[i].from, next[i].over, next[i].to);
          return a;
        }
    }
    stop = stopFlag;
    sinceCheck = 0;
    // A game from the start keeps the colour parities of the start: a
    // position with others is none of its positions.
    bool up = tables.colours.signature(p) == tables.colours.signature(kStart);
    unknownToTable = !up;
    // Rounds with a growing budget of positions for each search in turn,
    // the one that is quicker with this many pegs first. What a round proved
    // stays proven for the next.
    enum { kOpen, kAnswered, kGivenUp } state = kOpen;
    auto searchDown = [&](std::uint64_t b) {
      budget = b;
      stopped = outOfBudget = false;
      path.clear();
      a.win = searches.win(*this, p, pegs, kGrid);
      state = !stopped ? kAnswered : outOfBudget ? kOpen : kGivenUp;
    };
    auto searchUp = [&](std::uint64_t b) {
      budget = b;
      stopped = outOfBudget = false;
      if (searches.reachable(*this, p, pegs)) {
        a.win = false;
        state = kAnswered;
      } else if (!stopped) {
        up = false;  // no game reaches p: only the search down can answer
        unknownToTable = true;
      } else if (!outOfBudget) {
        state = kGivenUp;
      }
    };
    const bool upFirst = pegs > kUpFirst;
    for (round = 0; state == kOpen; ++round) {
      const std::uint64_t b = std::uint64_t{kFirstBudget} << std::min<std::uint64_t>(round, 40);
      if (up && upFirst) searchUp(b);
      if (state == kOpen) searchDown(b);
      if (state == kOpen && up && !upFirst) searchUp(b);
    }
    if (state == kGivenUp) {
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

// The two kinds of searches: the same bodies, built with and without the
// population count instruction. Each kind's possibleEnds stays a call of its
// own, as it was with the loader's clones: built into both searches it made
// them larger and no quicker.
struct Search::State::Portable {
  [[gnu::noinline]] static Bits possibleEnds(const State& s, Bits p, Bits ends) {
    return s.possibleEnds(p, ends);
  }
  static bool win(State& s, Bits p, int pegs, Bits ends) { return s.win<Portable>(p, pegs, ends); }
  static bool reachable(State& s, Bits p, int pegs) { return s.reachable<Portable>(p, pegs); }
};

#if defined(__x86_64__) || defined(__i386__)
struct Search::State::WithPopcnt {
  [[gnu::target("popcnt"), gnu::noinline]] static Bits possibleEnds(const State& s, Bits p,
                                                                    Bits ends) {
    return s.possibleEnds(p, ends);
  }
  [[gnu::target("popcnt")]] static bool win(State& s, Bits p, int pegs, Bits ends) {
    return s.win<WithPopcnt>(p, pegs, ends);
  }
  [[gnu::target("popcnt")]] static bool reachable(State& s, Bits p, int pegs) {
    return s.reachable<WithPopcnt>(p, pegs);
  }
};
#endif

const Search::State::Searches& Search::State::searchesForThisProcessor() {
  static const Searches chosen = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("popcnt")) return Searches{&WithPopcnt::win, &WithPopcnt::reachable};
#endif
    return Searches{&Portable::win, &Portable::reachable};
  }();
  return chosen;
}

Search::Search(const PositionTable& table) : s_(std::make_unique<State>(table)) {}
Search::~Search() = default;

SolverAnswer Search::solve(std::uint64_t holes, const std::atomic<bool>* stop) {
  return s_->solve(holes, stop);
}

void Search::clear() {
  s_->lost.clear();
  s_->unreachable.clear();
  s_->line.clear();
}

std::size_t Search::memoryBytes() const {
  return sizeof(State) + s_->lost.bytes() + s_->unreachable.bytes() + s_->known.bytes() +
         (s_->line.capacity() + s_->path.capacity()) * sizeof(s_->line[0]);
}

std::uint64_t Search::visited() const { return s_->visited; }

}  // namespace game::cross
