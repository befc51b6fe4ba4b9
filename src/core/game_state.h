/*
 * Plain values through which separate clicks work together: a click on a peg leaves its number and
 * flag here, and a later click on a hole reads them.
 */
#pragma once
// The one record of the running game, owned by the main window.
#include <cstdint>
#include <string>

namespace core {

struct GameState {
  // Counted from 1; 0 stands for no peg.
  std::int32_t crossSelectedPeg = 0;
  std::int32_t crossScanIndex = 0;
  std::int32_t triangleSelectedPeg = 0;
  std::int32_t triangleScanIndex = 0;
  bool crossSelected = false;
  bool crossScanDone = false;
  bool triangleSelected = false;
  bool triangleScanDone = false;
  bool undoAvailable = false;
  // 1 down, 2 up, 3 right, 4 left.
  std::int32_t crossDirection = 0;
  std::int32_t triangleDirection = 0;
  std::int32_t score = 0;
  std::int32_t stonesLeft = 0;
  std::int32_t undoMovedTop = 0;
  std::int32_t undoMovedLeft = 0;
  std::int32_t undoRemovedTop = 0;
  std::int32_t undoRemovedLeft = 0;
  std::string undoMovedName;
  std::string undoRemovedName;
  std::string currentSound;
};

}  // namespace core
