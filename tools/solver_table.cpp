// Makes src/game/solver_table.bin, the solver's table of Cross positions (see
// src/game/solver_table.h for its bytes), which the build embeds as it is.
// Built and run by tools/solver_table.sh.
//
// Every position a game from the start reaches is found, level by level from
// 32 pegs down to 1, one for its eight mirror images (its canonical hole
// mask), as a sorted list. Then, from 1 peg up, a position is winnable when
// one of its jumps leads to a winnable position, and ends in the centre when
// one leads to a position that does. The table keeps the winnable positions
// of 16 pegs and fewer (the solver finds those above through their
// complements, which this tool checks is right), every lost one of
// kEveryLostPegs pegs, and the lost ones that the solver's search would take
// long for, found by running it on every lost position. The output depends
// on nothing but the board and the search: the same bytes on every run, with
// any number of threads.
#include "game/solver_table.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "game/solver_cross.h"
#include "game/solver_search.h"

namespace {

using namespace game::cross;
using game::SolverAnswer;
using Level = std::vector<std::uint64_t>;  // canonical hole masks, sorted

// The level whose lost positions are all held: the solver's search down
// stops there, and its search up proves there that no game reaches a
// position (see solver_search.cpp).
constexpr int kEveryLostPegs = 20;
// A lost position that the search needs more positions than this for is
// held too: about two milliseconds.
constexpr std::uint32_t kHardVisits = 4000;

void fail(const std::string& what);

// f(i, search) for i in [0, n), spread over threads that take the next
// chunk when they are done, each with a search of its own on `table`.
template <class F>
void parallelDynamic(std::size_t n, F f, const PositionTable& table) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      Search search(table);
      for (;;) {
        const std::size_t from = next.fetch_add(256);
        if (from >= n) return;
        for (std::size_t i = from; i < std::min(n, from + 256); ++i) f(i, search);
      }
    });
  for (auto& th : pool) th.join();
}

template <class F>
void parallel(std::size_t n, F f) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (std::size_t i = n * t / threads; i < n * (t + 1) / threads; ++i) f(i, t);
    });
  for (auto& th : pool) th.join();
}

void sortUnique(Level& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

bool has(const Level& v, std::uint64_t h) { return std::binary_search(v.begin(), v.end(), h); }

// The positions after a jump from any position of `from`.
Level next(const Level& from) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<Level> part(threads);
  parallel(from.size(), [&](std::size_t i, unsigned t) {
    const Bits p = toGrid(from[i]);
    forEachJump(p, [&](Bits f, Bits o, Bits to) { part[t].push_back(canonical(p ^ f ^ o ^ to)); });
  });
  Level out;
  for (Level& p : part) {
    sortUnique(p);
    out.insert(out.end(), p.begin(), p.end());
    Level().swap(p);
  }
  sortUnique(out);
  return out;
}

// The positions of `level` with a jump to a position of `below` (which has
// one peg less).
Level withJumpInto(const Level& level, const Level& below) {
  std::vector<char> yes(level.size());
  parallel(level.size(), [&](std::size_t i, unsigned) {
    const Bits p = toGrid(level[i]);
    forEachJump(p, [&](Bits f, Bits o, Bits t) {
      if (!yes[i] && has(below, canonical(p ^ f ^ o ^ t))) yes[i] = 1;
    });
  });
  Level out;
  for (std::size_t i = 0; i < level.size(); ++i)
    if (yes[i]) out.push_back(level[i]);
  return out;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "solver_table: %s\n", what.c_str());
  std::exit(1);
}

struct Writer {
  std::string bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<char>(v)); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xFF);
  }
  void u32At(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
};

struct Bitstream {
  std::vector<unsigned char> bytes;
  std::uint64_t bits = 0;
  void put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i, ++bits) {
      if (bits % 8 == 0) bytes.push_back(0);
      if (v >> i & 1) bytes.back() |= static_cast<unsigned char>(1u << (bits % 8));
    }
  }
};

// Rice codes for the gaps of one block, with the k that makes them shortest.
void encodeBlock(const std::vector<std::uint32_t>& ranks, std::size_t from, std::size_t to,
                 Bitstream& out) {
  int best = 0;
  std::uint64_t bestBits = ~std::uint64_t{0};
  for (int k = 0; k < 32; ++k) {
    std::uint64_t bits = 0;
    for (std::size_t i = from + 1; i < to; ++i)
      bits += ((ranks[i] - ranks[i - 1] - 1ull) >> k) + 1 + k;
    if (bits < bestBits) bestBits = bits, best = k;
  }
  out.put(best, 5);
  for (std::size_t i = from + 1; i < to; ++i) {
    const std::uint64_t gap = ranks[i] - ranks[i - 1] - 1ull;
    for (std::uint64_t q = gap >> best; q; --q) out.put(0, 1);
    out.put(1, 1);
    out.put(gap & ((std::uint64_t{1} << best) - 1), best);
  }
}

struct SetOut {
  int pegs, kind;
  std::vector<std::uint32_t> ranks;
};

std::string encode(std::vector<SetOut>& sets) {
  Writer w;
  w.bytes = "TBST";
  w.u8(1);
  w.u8(kEveryLostPegs);
  w.u8(static_cast<unsigned>(sets.size()));
  w.u8(0);
  const std::size_t headers = w.bytes.size();
  w.bytes.resize(headers + 24 * sets.size());
  for (std::size_t s = 0; s < sets.size(); ++s) {
    std::vector<std::uint32_t>& r = sets[s].ranks;
    std::sort(r.begin(), r.end());
    if (std::adjacent_find(r.begin(), r.end()) != r.end()) fail("two positions of one rank");
    const std::uint32_t blocks =
        static_cast<std::uint32_t>((r.size() + kBlockEntries - 1) / kBlockEntries);
    Bitstream codes;
    std::vector<std::uint32_t> starts;
    for (std::size_t b = 0; b < blocks; ++b) {
      starts.push_back(static_cast<std::uint32_t>(codes.bits));
      encodeBlock(r, b * kBlockEntries, std::min(r.size(), (b + 1) * kBlockEntries), codes);
    }
    const std::size_t index = w.bytes.size();
    for (std::size_t b = 0; b < blocks; ++b) {
      w.u32(r[b * kBlockEntries]);
      w.u32(starts[b]);
    }
    const std::size_t at = w.bytes.size();
    w.bytes.append(codes.bytes.begin(), codes.bytes.end());
    w.bytes.append(8, '\0');
    const std::size_t h = headers + 24 * s;
    w.bytes[h] = static_cast<char>(sets[s].pegs);
    w.bytes[h + 1] = static_cast<char>(sets[s].kind);
    w.u32At(h + 4, static_cast<std::uint32_t>(r.size()));
    w.u32At(h + 8, blocks);
    w.u32At(h + 12, static_cast<std::uint32_t>(index));
    w.u32At(h + 16, static_cast<std::uint32_t>(at));
    w.u32At(h + 20, static_cast<std::uint32_t>(codes.bytes.size()));
  }
  return w.bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.bin\n", argv[0]);
    return 2;
  }
  // Every position a game from the start reaches, by pegs.
  std::vector<Level> reached(33);
  reached[32] = {canonical(kStart)};
  for (int n = 32; n > 1; --n) reached[n - 1] = next(reached[n]);
  // Which of them can be won, and which can end in the centre.
  std::vector<Level> won(33), centre(33);
  won[1] = reached[1];
  centre[1] = {canonical(kCentre)};
  for (int n = 2; n <= 32; ++n) {
    won[n] = withJumpInto(reached[n], won[n - 1]);
    centre[n] = withJumpInto(reached[n], centre[n - 1]);
  }
  std::size_t total = 0, totalWon = 0;
  for (int n = 32; n >= 1; --n) {
    total += reached[n].size();
    totalWon += won[n].size();
    std::fprintf(stderr, "%2d pegs: %8zu positions, %7zu winnable\n", n, reached[n].size(),
                 won[n].size());
  }
  std::fprintf(stderr, "all: %zu positions, %zu winnable\n", total, totalWon);
  // What the solver takes for granted: a position of 2 pegs or more that can
  // be won can be won in the centre, and its complement is winnable too.
  for (int n = 2; n <= 32; ++n) {
    if (won[n] != centre[n]) fail("a win that cannot end in the centre at " + std::to_string(n));
    for (std::uint64_t h : won[n])
      if (!has(n == 32 ? centre[1] : won[33 - n], canonical(complement(toGrid(h)))))
        fail("a winnable position whose complement is not, at " + std::to_string(n));
  }

  std::vector<Level> lost(33);
  for (int n = 2; n <= 31; ++n)
    std::set_difference(reached[n].begin(), reached[n].end(), won[n].begin(), won[n].end(),
                        std::back_inserter(lost[n]));
  // The table: the winnable positions up to 16 pegs, every lost one of
  // kEveryLostPegs pegs, and the hard ones: lost positions of other levels
  // that the solver's search, given the table so far, needs more than
  // kHardVisits positions for. Found in passes until a pass over every lost
  // position finds no more: that pass shows the search's worst case.
  std::vector<Level> hard(33);
  std::string bytes;
  for (int pass = 1;; ++pass) {
    std::vector<SetOut> sets;
    for (int n = 1; n <= 16; ++n) {
      SetOut s{n, 0, {}};
      for (std::uint64_t h : won[n]) s.ranks.push_back(rankOf(h));
      sets.push_back(std::move(s));
    }
    for (int n = 2; n <= 31; ++n) {
      const Level& held = n == kEveryLostPegs ? lost[n] : hard[n];
      if (held.empty()) continue;
      SetOut s{n, 1, {}};
      for (std::uint64_t h : held) s.ranks.push_back(rankOf(h));
      sets.push_back(std::move(s));
    }
    bytes = encode(sets);
    const PositionTable table(bytes);

    // Read back as the solver reads it: every reached position of every
    // level is known as what it is.
    for (int n = 2; n <= 32; ++n)
      parallel(reached[n].size(), [&](std::size_t i, unsigned) {
        const Bits p = toGrid(reached[n][i]);
        const bool w = has(won[n], reached[n][i]);
        const bool l = !w && (n == kEveryLostPegs || has(hard[n], reached[n][i]));
        if (table.winnable(p) != w || table.lost(p) != l)
          fail("the table reads back wrong at " + std::to_string(n) + " pegs");
      });

    // The search on every lost position, each with a search of its own that
    // knows nothing else: its answer must be no win, and its cost is counted.
    std::size_t added = 0;
    std::fprintf(stderr, "pass %d, %zu bytes of table:\n", pass, bytes.size());
    for (int n = 31; n >= 2; --n) {
      std::vector<std::uint32_t> cost(lost[n].size());
      parallelDynamic(
          lost[n].size(),
          [&](std::size_t i, Search& search) {
            search.clear();
            const SolverAnswer a = search.solve(toHoles(toGrid(lost[n][i])));
            if (a.win || a.stopped)
              fail("a lost position answered as won: " + std::to_string(lost[n][i]));
            cost[i] = static_cast<std::uint32_t>(search.visited());
          },
          table);
      std::size_t worst = 0;
      Level more;
      for (std::size_t i = 0; i < cost.size(); ++i) {
        if (cost[i] > cost[worst]) worst = i;
        if (cost[i] > kHardVisits) more.push_back(lost[n][i]);
      }
      std::fprintf(
          stderr,
          "  %2d pegs: %8zu lost, %6zu held as hard, %6zu more; worst %4u positions (%llx)\n", n,
          lost[n].size(), hard[n].size(), more.size(), cost.empty() ? 0 : cost[worst],
          cost.empty() ? 0ull : static_cast<unsigned long long>(lost[n][worst]));
      added += more.size();
      hard[n].insert(hard[n].end(), more.begin(), more.end());
      sortUnique(hard[n]);
    }
    if (!added) break;
  }

  std::ofstream out(argv[1], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) fail(std::string("cannot write ") + argv[1]);
  std::fprintf(stderr, "%s: %zu bytes of table\n", argv[1], bytes.size());
  return 0;
}
