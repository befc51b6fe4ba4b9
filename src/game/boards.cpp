/*
 * Turns hole numbers into coordinates by finding the row first and then the place in it.
 */
#include "game/boards.h"

namespace game {

Place crossHole(int n) {
  // Rows 1, 2, 6 and 7 hold columns 3 to 5; rows 3 to 5 hold columns 1 to 7.
  static constexpr int firstOfRow[8] = {0, 1, 4, 7, 14, 21, 28, 31};
  int row = 1;
  while (row < 7 && n >= firstOfRow[row + 1]) ++row;
  int wide = row >= 3 && row <= 5;
  // Hole 17 is in row 4, which begins at 14: column 4, left 184, top 216.
  int column = (n - firstOfRow[row]) + (wide ? 1 : 3);
  return {40 + 48 * (column - 1), 72 + 48 * (row - 1)};
}

// Hole 17 starts empty.
Place crossPegStart(int n) { return crossHole(n <= 16 ? n : n + 1); }

Place triangleHole(int n) {
  int row = 1, first = 1;
  while (n >= first + row) {
    first += row;
    ++row;
  }
  int k = n - first + 1;
  return {158 - 30 * (row - 1) + 60 * (k - 1), 40 + 48 * (row - 1)};
}

// Hole 5 starts empty.
Place trianglePegStart(int n) { return triangleHole(n <= 4 ? n : n + 1); }

}  // namespace game
