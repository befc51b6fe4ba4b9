// Times the solver's answers on Cross positions met in random games from the
// start and on the slowest ones found, and the memory it holds while
// answering. See README.md.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/solver.h"

namespace {

using game::Board;
using game::HoleMask;

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

// Positions of random games from the start, in the order they were played.
std::vector<HoleMask> sample(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<HoleMask> out;
  while (out.size() < n) {
    HoleMask p = game::startPegs(Board::Cross);
    for (;;) {
      out.push_back(p);
      std::vector<HoleMask> next;
      for (const auto& j : game::boardJumps(Board::Cross))
        if ((p & game::holeBit(j.from)) && (p & game::holeBit(j.over)) &&
            !(p & game::holeBit(j.to)))
          next.push_back(game::afterJump(p, j));
      if (next.empty() || out.size() >= n) break;
      p = next[rng() % next.size()];
    }
  }
  return out;
}

// The position of each number of pegs that the solver searched longest for,
// of every position games from the start reach, as the last pass of
// tools/solver_table.sh found them, and how many positions it searched.
constexpr HoleMask kSlowestFound[] = {
    0x1ef78ffff,  // 28 pegs: 2
    0x1cefcfdff,  // 27 pegs: 16
    0x17c78ffff,  // 26 pegs: 31
    0x17e7e7cef,  // 25 pegs: 79
    0x1c679ffcf,  // 24 pegs: 214
    0x14f3efccf,  // 23 pegs: 827
    0xddb63b5f,   // 22 pegs: 497
    0x6d99adf7,   // 21 pegs: 275
    0x79ffef,     // 20 pegs: 1
    0xf4bc9c57,   // 19 pegs: 15
    0x4e767a4d,   // 18 pegs: 143
    0x5e733a0d,   // 17 pegs: 1744
    0x6728e22f,   // 16 pegs: 4000
    0x13f3b15,    // 15 pegs: 4000
    0xcf1c1f,     // 14 pegs: 4000
    0x1a1d65c,    // 13 pegs: 4000
    0xd64b26,     // 12 pegs: 4000
    0x6e1b12,     // 11 pegs: 3982
    0x678c06,     // 10 pegs: 2248
    0xb66c0,      // 9 pegs: 980
    0xc68302,     // 8 pegs: 599
    0x3a700,      // 7 pegs: 179
    0x162c00,     // 6 pegs: 50
    0x220610,     // 5 pegs: 18
    0x18006,      // 4 pegs: 7
};

struct Timed {
  double ms;
  HoleMask pegs;
  bool win;
};

// Fills `out` (one entry a position, allocated beforehand).
void run(game::Solver& solver, const std::vector<HoleMask>& positions, bool fresh,
         std::vector<Timed>& out) {
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (fresh) solver.clear();
    auto t0 = std::chrono::steady_clock::now();
    game::SolverAnswer a = solver.solve(Board::Cross, positions[i]);
    auto t1 = std::chrono::steady_clock::now();
    out[i] = {std::chrono::duration<double, std::milli>(t1 - t0).count(), positions[i], a.win};
  }
}

// Sorts `t`, slowest first, and prints its figures (allocating nothing, so
// that the peak memory is the solver's).
void report(const char* what, std::vector<Timed>& t) {
  std::sort(t.begin(), t.end(), [](const Timed& a, const Timed& b) { return a.ms > b.ms; });
  std::size_t wins = 0;
  for (const Timed& x : t) wins += x.win;
  auto slowerThan = [&](double share) {  // the time that this share of the answers exceed
    return t[std::min(t.size() - 1, static_cast<std::size_t>(share * t.size()))].ms;
  };
  std::printf("%-34s %7zu positions (%zu won)  median %.4f ms  p99 %.3f ms  max %.3f ms\n", what,
              t.size(), wins, slowerThan(0.5), slowerThan(0.01), t.front().ms);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const unsigned seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
  const bool alsoAlone = argc > 3 && std::string(argv[3]) == "alone";
  const std::vector<HoleMask> positions = sample(n, seed);
  std::vector<Timed> played(n), alone(alsoAlone ? n : 0);
  const long rssBefore = statusKb("VmRSS:");

  game::Solver solver;
  // As the game asks: one solver for the whole run, questions in play order.
  run(solver, positions, false, played);
  const double first = played.front().ms;
  report("one solver, in play order", played);
  std::printf("  of which the first question, setting the solver up: %.3f ms\n", first);
  if (alsoAlone) {
    // Every question on its own: what was learnt is forgotten before each.
    run(solver, positions, true, alone);
    report("forgetting before every question", alone);
  }
  const long hwm = statusKb("VmHWM:");
  const std::vector<Timed>& slowestFirst = alsoAlone ? alone : played;

  // Each timed alone (what was learnt forgotten first), the slowest of five.
  auto timeAlone = [&](HoleMask p, bool& win) {
    double worst = 0;
    for (int i = 0; i < 5; ++i) {
      solver.clear();
      auto t0 = std::chrono::steady_clock::now();
      win = solver.solve(Board::Cross, p).win;
      auto t1 = std::chrono::steady_clock::now();
      worst = std::max(worst, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return worst;
  };
  std::vector<HoleMask> slow;
  for (std::size_t i = 0; i < std::min<std::size_t>(10, slowestFirst.size()); ++i)
    slow.push_back(slowestFirst[i].pegs);
  const std::size_t fromSample = slow.size();
  slow.insert(slow.end(), std::begin(kSlowestFound), std::end(kSlowestFound));
  double worstSlow = 0;
  for (std::size_t i = 0; i < slow.size(); ++i) {
    if (i == 0) std::printf("slowest of the run, timed again each alone (slowest of five):\n");
    if (i == fromSample) std::printf("slowest found of all games' positions, the same way:\n");
    bool win = false;
    const double ms = timeAlone(slow[i], win);
    worstSlow = std::max(worstSlow, ms);
    std::printf("  %9llx  %2d pegs  %s  %.3f ms\n", static_cast<unsigned long long>(slow[i]),
                __builtin_popcountll(slow[i]), win ? "win " : "lost", ms);
  }
  std::printf("slowest of these: %.3f ms\n", worstSlow);
  std::printf(
      "solver memory: %zu kB held (with the table it reads); resident %ld kB before the first "
      "question, peak %ld kB while answering (+%ld kB)\n",
      solver.memoryBytes() / 1024, rssBefore, hwm, hwm - rssBefore);
  return 0;
}
