// The keyboard cursor's ring: its picture for a hole and for a wide box.
#include "platform/draw/key_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Pixels {
  int w, h;
  std::vector<std::uint32_t> argb;
  std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * w + x]; }
  int alpha(int x, int y) const { return static_cast<int>(at(x, y) >> 24); }
  bool orange(int x, int y) const { return at(x, y) == 0xFFFF9A2Eu; }
};

Pixels ring(int w, int h) { return {w, h, platform::ringPixels(w, h)}; }

TEST(KeyRing, IsARoundOrangeBandWithSoftEdgesAroundAHole) {
  const Pixels p = ring(42, 42);
  ASSERT_EQ(p.argb.size(), 42u * 42u);
  // The band, a pixel or two in from the outer edge, on all four sides.
  for (auto [x, y] : {std::pair{21, 2}, {2, 21}, {39, 21}, {21, 39}})
    EXPECT_TRUE(p.orange(x, y)) << x << "," << y << ": " << std::hex << p.at(x, y);
  // Nothing inside the band (the hole shows) and nothing in the corners.
  for (auto [x, y] : {std::pair{21, 21}, {21, 8}, {12, 21}, {0, 0}, {41, 0}, {3, 3}, {41, 41}})
    EXPECT_EQ(p.alpha(x, y), 0) << x << "," << y;
  // Anti-aliased: the outer edge fades in over partly covered pixels.
  int partial = 0;
  for (int x = 0; x < 42; ++x)
    for (int y = 0; y < 42; ++y) partial += p.alpha(x, y) > 0 && p.alpha(x, y) < 200;
  EXPECT_GT(partial, 40);
  // Symmetric both ways.
  for (int y = 0; y < 42; ++y)
    for (int x = 0; x < 42; ++x) {
      ASSERT_EQ(p.at(x, y), p.at(41 - x, y)) << x << "," << y;
      ASSERT_EQ(p.at(x, y), p.at(x, 41 - y)) << x << "," << y;
    }
}

TEST(KeyRing, RoundsTheEndsOfAWideBox) {
  const Pixels p = ring(142, 44);
  for (auto [x, y] : {std::pair{71, 2}, {71, 41}, {30, 2}, {2, 22}, {139, 22}})
    EXPECT_TRUE(p.orange(x, y)) << x << "," << y;
  for (auto [x, y] : {std::pair{71, 22}, {0, 0}, {141, 43}, {3, 3}}) EXPECT_EQ(p.alpha(x, y), 0);
  EXPECT_TRUE(platform::ringPixels(0, 10).empty());
}

}  // namespace
