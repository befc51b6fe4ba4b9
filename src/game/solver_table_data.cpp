// The table of Cross positions, made by tools/solver_table.sh.
#include "game/solver_table.h"

namespace game::cross {

std::string_view builtInTableBytes() {
  static constexpr char kBytes[] =
#include "game/solver_table.inc"
      ;
  return {kBytes, sizeof kBytes - 1};
}

const PositionTable& positionTable() {
  static const PositionTable table(builtInTableBytes());
  return table;
}

}  // namespace game::cross
