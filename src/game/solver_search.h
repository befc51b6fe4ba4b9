#pragma once
// The solver's search on the Cross, on a table of positions given to it (the
// game's Solver gives it the table built into the program; the tool that
// makes the table gives it the table being made). Standard C++ only.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/solver.h"
#include "game/solver_table.h"

namespace game::cross {

class Search {
 public:
  explicit Search(const PositionTable& table);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // As Solver::solve, for a hole mask of the Cross.
  SolverAnswer solve(std::uint64_t holes, const std::atomic<bool>* stop = nullptr);
  void clear();
  std::size_t memoryBytes() const;
  // The positions the searches visited for the last question: its cost.
  std::uint64_t visited() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace game::cross
