#pragma once
// The places of the holes and pegs of both boards, in their parents' coordinates.
#include <array>

namespace game {

// The two boards: the Cross on the window, the Triangle on the panel `level1`.
enum class Board { Cross, Triangle };

struct Place {
  int left, top;
};

// Cross holes button1..button33; the pegs small1..small16 start on holes
// 1..16 and small17..small32 on holes 18..33.
constexpr int kCrossHoles = 33;
constexpr int kCrossPegs = 32;
Place crossHole(int n);  // n = 1..33
Place crossPegStart(int n);  // n = 1..32

// Triangle holes buttonb1..buttonb15; the pegs smallb1..smallb4 start on
// holes 1..4 and smallb5..smallb14 on holes 6..15.
constexpr int kTriangleHoles = 15;
constexpr int kTrianglePegs = 14;
Place triangleHole(int n);  // n = 1..15
Place trianglePegStart(int n);  // n = 1..14

}  // namespace game
