// A window of a 32-bit visual: opaque inside its shape, 0 (see-through) outside it.
#include "platform/window/see_through.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using platform::SeeThrough;
using platform::ShapeRect;

constexpr int kW = 40, kH = 30;

bool inside(const std::vector<ShapeRect>& shape, int x, int y) {
  for (const ShapeRect& r : shape)
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
  return false;
}

// Each pixel of the window's area (x, y, w, h), drawn into a buffer wider than
// the area, against the shape pixel by pixel: overlapping, touching and
// clipped rectangles, areas at the edges and beyond them.
TEST(SeeThrough, OpaqueInsideTheShapeAndZeroOutsideInAnyArea) {
  std::mt19937 random(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int round = 0; round < 200; ++round) {
    std::vector<ShapeRect> shape;
    for (int n = pick(0, 6); n > 0; --n)
      shape.push_back({pick(-5, kW), pick(-5, kH), pick(0, 20), pick(0, 12)});
    const SeeThrough see(shape, kW, kH);
    const int x = pick(0, kW - 1), y = pick(-2, kH - 1);
    const int w = pick(1, kW - x), h = pick(1, 8);
    const int pitchPixels = w + pick(0, 3);
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(pitchPixels) * h, 0x00123456u);
    see.apply(buffer.data(), pitchPixels * 4, x, y, w, h);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < pitchPixels; ++c) {
        const std::uint32_t px = buffer[static_cast<std::size_t>(r) * pitchPixels + c];
        if (c >= w)
          EXPECT_EQ(px, 0x00123456u) << "beyond the area, round " << round;
        else if (y + r >= 0 && y + r < kH && inside(shape, x + c, y + r))
          EXPECT_EQ(px, 0xFF123456u)
              << "inside at " << x + c << "," << y + r << ", round " << round;
        else
          EXPECT_EQ(px, 0u) << "outside at " << x + c << "," << y + r << ", round " << round;
      }
  }
}

TEST(SeeThrough, NoWindowNoAlpha) {
  EXPECT_TRUE(SeeThrough({{0, 0, 4, 4}}, 0, 10).empty());
  EXPECT_TRUE(SeeThrough().empty());
  EXPECT_FALSE(SeeThrough({}, 4, 4).empty());  // nothing inside: all of it see-through
}

}  // namespace
