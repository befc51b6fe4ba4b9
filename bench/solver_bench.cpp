// Times the solver's answers on Cross positions met in random games from the
// start, and the memory it holds while answering. See README.md.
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

struct Timed {
  double ms;
  HoleMask pegs;
  bool win;
};

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

std::vector<Timed> run(game::Solver& solver, const std::vector<HoleMask>& positions, bool fresh) {
  std::vector<Timed> out;
  out.reserve(positions.size());
  for (HoleMask p : positions) {
    if (fresh) solver.clear();
    auto t0 = std::chrono::steady_clock::now();
    game::SolverAnswer a = solver.solve(Board::Cross, p);
    auto t1 = std::chrono::steady_clock::now();
    out.push_back({std::chrono::duration<double, std::milli>(t1 - t0).count(), p, a.win});
  }
  return out;
}

void report(const char* what, const std::vector<Timed>& t) {
  std::vector<double> ms;
  std::size_t wins = 0;
  for (const Timed& x : t) {
    ms.push_back(x.ms);
    wins += x.win;
  }
  std::printf("%-34s %7zu positions (%zu won)  median %.4f ms  p99 %.3f ms  max %.3f ms\n", what,
              t.size(), wins, percentile(ms, 0.5), percentile(ms, 0.99),
              *std::max_element(ms.begin(), ms.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const unsigned seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
  const bool alsoAlone = argc > 3 && std::string(argv[3]) == "alone";
  const std::vector<HoleMask> positions = sample(n, seed);
  const long rssBefore = statusKb("VmRSS:");

  game::Solver solver;
  // As the game asks: one solver for the whole run, questions in play order.
  std::vector<Timed> played = run(solver, positions, false);
  report("one solver, in play order", played);
  const long hwm = statusKb("VmHWM:");
  std::vector<Timed> alone = played;
  if (alsoAlone) {
    // Every question on its own: what was learnt is forgotten before each.
    alone = run(solver, positions, true);
    report("forgetting before every question", alone);
  }

  std::sort(alone.begin(), alone.end(), [](const Timed& a, const Timed& b) { return a.ms > b.ms; });
  std::printf("slowest (timed again, each alone):\n");
  for (std::size_t i = 0; i < std::min<std::size_t>(10, alone.size()); ++i) {
    solver.clear();
    auto t0 = std::chrono::steady_clock::now();
    game::SolverAnswer a = solver.solve(Board::Cross, alone[i].pegs);
    auto t1 = std::chrono::steady_clock::now();
    std::printf("  %9llx  %2d pegs  %s  %.3f ms\n", static_cast<unsigned long long>(alone[i].pegs),
                __builtin_popcountll(alone[i].pegs), a.win ? "win " : "lost",
                std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::printf(
      "solver memory: %zu kB held; resident %ld kB before the first question, peak %ld kB\n",
      solver.memoryBytes() / 1024, rssBefore, hwm);
  return 0;
}
