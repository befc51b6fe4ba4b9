// The keyboard's ring: its picture for a hole, a wide box and a box with
// rounded corners.
#include "platform/draw/key_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(KeyRing, ShowsTwoTonesOnAnOrangeGroundToo) {
  // Across the band at the middle of a box's top: a dark edge, the orange
  // band, a white line, a dark edge; laid over an orange control's colour
  // the ring still leaves a line much lighter and one much darker than it.
  const Pixels p{111, 26, platform::ringPixels(111, 26, 1, 8)};
  const int orange[3] = {255, 154, 46};
  int lightest = 0, darkest = 0;  // the sum of channels against the orange's
  bool white = false;
  for (int y = 0; y < 7; ++y) {
    const std::uint32_t px = p.at(55, y);
    const int a = static_cast<int>(px >> 24);
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
      const int v = static_cast<int>(px >> (16 - 8 * c) & 0xFF);
      sum += (v * a + orange[c] * (255 - a)) / 255 - orange[c];
    }
    lightest = std::max(lightest, sum);
    darkest = std::min(darkest, sum);
    white = white || (a == 255 && (px & 0xFFFFFF) == 0xFFFFFF);
  }
  EXPECT_TRUE(p.orange(55, 2));
  EXPECT_TRUE(white);
  EXPECT_GT(lightest, 250);
  EXPECT_LT(darkest, -250);
  EXPECT_EQ(p.alpha(55, 7), 0) << "the control itself stays whole";
}

TEST(KeyRing, RoundsTheEndsOfAWideBox) {
  const Pixels p = ring(142, 44);
  for (auto [x, y] : {std::pair{71, 2}, {71, 41}, {30, 2}, {2, 22}, {139, 22}})
    EXPECT_TRUE(p.orange(x, y)) << x << "," << y;
  for (auto [x, y] : {std::pair{71, 22}, {0, 0}, {141, 43}, {3, 3}}) EXPECT_EQ(p.alpha(x, y), 0);
  EXPECT_TRUE(platform::ringPixels(0, 10).empty());
}

TEST(KeyRing, FollowsTheEdgesOfABoxWithRoundedCorners) {
  // A corner's radius smaller than the band is wide still leaves the inside
  // clear; the corners themselves are cut round.
  for (int radius : {3, 6}) {
    SCOPED_TRACE(radius);
    const Pixels p{111, 26, platform::ringPixels(111, 26, 1, radius)};
    for (auto [x, y] : {std::pair{55, 2}, {55, 23}, {2, 13}, {108, 13}, {20, 2}})
      EXPECT_TRUE(p.orange(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{55, 13}, {7, 13}, {103, 13}, {55, 7}})
      EXPECT_EQ(p.alpha(x, y), 0);
    EXPECT_EQ(p.alpha(0, 0), 0);
    EXPECT_LT(p.alpha(1, 1), p.alpha(55, 1));
  }
  // At a factor the bands are that much wider, as the ring is drawn bigger.
  const Pixels big{222, 52, platform::ringPixels(222, 52, 2, 12)};
  EXPECT_TRUE(big.orange(110, 5));
  EXPECT_EQ(big.alpha(110, 12), 0);
  // A radius of half the shorter side or more is the rounded bar.
  EXPECT_EQ(platform::ringPixels(142, 44, 1, 22), platform::ringPixels(142, 44));
  EXPECT_EQ(platform::ringPixels(142, 44, 1, 99), platform::ringPixels(142, 44));
}

}  // namespace
