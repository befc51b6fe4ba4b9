// The table of Cross positions built into the program: the bytes of
// src/game/solver_table.bin (made by tools/solver_table.sh), embedded as they
// are by cmake/SolverTable.cmake.
#include "game/solver_table.h"

extern "C" const char tib_solver_table[];
extern "C" const char tib_solver_table_end[];

namespace game::cross {

const PositionTable& positionTable() {
  static const PositionTable table(std::string_view(
      tib_solver_table, static_cast<std::size_t>(tib_solver_table_end - tib_solver_table)));
  return table;
}

}  // namespace game::cross
