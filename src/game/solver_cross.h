#pragma once
// The Cross as a 64-bit board, for the solver and the tool that makes its
// table (tools/solver_table.cpp): the grid, the holes' numbers, the board's
// eight symmetries and its jumps. Standard C++ only.
#include <algorithm>
#include <cstdint>

namespace game::cross {

// A 7 x 7 grid in a 64-bit word, row r in byte r, column c in bit c of it
// (bit 7 of every byte and byte 7 stay empty, so shifts by 1 and 8 move pegs
// along rows and columns without wrapping onto the board).
using Bits = std::uint64_t;

constexpr Bits cell(int row, int column) { return Bits{1} << (row * 8 + column); }

constexpr Bits grid() {
  Bits b = 0;
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c)
      if ((r >= 2 && r <= 4) || (c >= 2 && c <= 4)) b |= cell(r, c);
  return b;
}
constexpr Bits kGrid = grid();
constexpr Bits kCentre = cell(3, 3);
constexpr Bits kStart = kGrid & ~kCentre;

// Holes are numbered row by row, left to right, so the hole mask (bit n - 1
// for hole n) is the grid's rows packed together: 3, 3, 7, 7, 7, 3, 3 holes.
constexpr Bits toGrid(std::uint64_t h) {
  return ((h & 0x7) << 2) | (((h >> 3) & 0x7) << 10) | (((h >> 6) & 0x7F) << 16) |
         (((h >> 13) & 0x7F) << 24) | (((h >> 20) & 0x7F) << 32) | (((h >> 27) & 0x7) << 42) |
         (((h >> 30) & 0x7) << 50);
}
constexpr std::uint64_t toHoles(Bits b) {
  return ((b >> 2) & 0x7) | (((b >> 10) & 0x7) << 3) | (((b >> 16) & 0x7F) << 6) |
         (((b >> 24) & 0x7F) << 13) | (((b >> 32) & 0x7F) << 20) | (((b >> 42) & 0x7) << 27) |
         (((b >> 50) & 0x7) << 30);
}
static_assert(toGrid((std::uint64_t{1} << 33) - 1) == kGrid);
static_assert(toHoles(kCentre) == std::uint64_t{1} << 16);  // hole 17

// The eight symmetries: mirror top to bottom, left to right, and across the
// diagonal, in every combination.
inline Bits mirrorRows(Bits b) { return __builtin_bswap64(b) >> 8; }
inline Bits mirrorColumns(Bits b) {
  b = ((b >> 1) & 0x5555555555555555ull) | ((b & 0x5555555555555555ull) << 1);
  b = ((b >> 2) & 0x3333333333333333ull) | ((b & 0x3333333333333333ull) << 2);
  b = ((b >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((b & 0x0F0F0F0F0F0F0F0Full) << 4);
  return b >> 1;
}
inline Bits mirrorDiagonal(Bits b) {
  Bits t = (b ^ (b >> 7)) & 0x00AA00AA00AA00AAull;
  b ^= t ^ (t << 7);
  t = (b ^ (b >> 14)) & 0x0000CCCC0000CCCCull;
  b ^= t ^ (t << 14);
  t = (b ^ (b >> 28)) & 0x00000000F0F0F0F0ull;
  b ^= t ^ (t << 28);
  return b;
}
inline Bits symmetry(int k, Bits b) {
  if (k & 1) b = mirrorRows(b);
  if (k & 2) b = mirrorColumns(b);
  if (k & 4) b = mirrorDiagonal(b);
  return b;
}
// One position for all eight images of it: the hole mask of the image with
// the smallest grid word.
inline std::uint64_t canonical(Bits b) {
  const Bits r = mirrorRows(b), c = mirrorColumns(b), rc = mirrorColumns(r);
  const Bits d = mirrorDiagonal(b), dr = mirrorDiagonal(r), dc = mirrorDiagonal(c),
             drc = mirrorDiagonal(rc);
  return toHoles(std::min({b, r, c, rc, d, dr, dc, drc}));
}

inline int count(Bits b) { return __builtin_popcountll(b); }

// The four directions as shifts of the grid: right, down, left, up.
constexpr int kShifts[4] = {1, 8, -1, -8};

inline Bits shifted(Bits b, int shift) { return shift > 0 ? b << shift : b >> -shift; }

// Calls f(from, over, to) for every jump that can be made on `p` (one bit
// each), direction by direction, from the lowest bit up.
template <class F>
void forEachJump(Bits p, F&& f) {
  const Bits empty = kGrid & ~p;
  for (int shift : kShifts) {
    for (Bits froms = p & shifted(p, -shift) & shifted(empty, -2 * shift); froms;
         froms &= froms - 1) {
      const Bits from = froms & -froms;
      f(from, shifted(from, shift), shifted(from, 2 * shift));
    }
  }
}

// Undoing a jump on `p` is a jump on the holes `p` leaves empty: the
// positions one jump before `p` are the complements of the positions one
// jump after its complement.
inline Bits complement(Bits p) { return kGrid & ~p; }

}  // namespace game::cross
