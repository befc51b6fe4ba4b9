// The window's shape: the region's rectangles less the skin's lime pixels.
#include "platform/window/shape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shape_of_pixels.h"

namespace {

using platform::ShapeRect;

std::set<std::pair<int, int>> pixels(const std::vector<ShapeRect>& rects) {
  std::set<std::pair<int, int>> out;
  for (const ShapeRect& r : rects)
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        EXPECT_TRUE(out.insert({x, y}).second) << "overlap at " << x << "," << y;
  return out;
}

TEST(Region, ParsesRectanglesWithExclusiveRightAndBottom) {
  auto r = platform::parseRegion(
      "229 7 495 8\r\n# a comment\n\n  11 61 578 375\n5 5 5 9\nbad line\n1 2 3\n");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (ShapeRect{229, 7, 266, 1}));
  EXPECT_EQ(r[1], (ShapeRect{11, 61, 567, 314}));
}

// A small skin: '#' inside the region, 'L' a lime pixel inside it, '.' outside.
struct Picture {
  std::vector<std::string> rows;
  std::vector<ShapeRect> region;
};

TEST(Shape, IsTheRegionLessTheLimePixels) {
  const std::vector<Picture> cases = {
      {{"......", ".####.", ".#LL#.", ".####."}, {{1, 1, 4, 3}}},
      // Two overlapping rectangles, a lime pixel on the edge, one outside the window.
      {{"###...", "#####L", "L#####", "..##.."},
       {{0, 0, 3, 3}, {1, 1, 5, 2}, {2, 3, 2, 1}, {-4, -4, 2, 2}}},
      // Nothing keyed, the whole window.
      {{"####", "####"}, {{0, 0, 4, 2}}},
  };
  for (const Picture& p : cases) {
    int w = static_cast<int>(p.rows[0].size()), h = static_cast<int>(p.rows.size());
    auto keyed = [&](int x, int y) {
      return p.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 'L';
    };
    auto rects = shapeOfPixels(p.region, w, h, keyed);
    std::set<std::pair<int, int>> want;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (p.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
          want.insert({x, y});
    EXPECT_EQ(pixels(rects), want) << p.rows[0];
  }
}

TEST(Shape, MergesRepeatedRunsIntoTallRectangles) {
  // A frame 10 x 6 with a lime hole of 4 x 2 in the middle.
  auto keyed = [](int x, int y) { return x >= 3 && x < 7 && y >= 2 && y < 4; };
  auto rects = shapeOfPixels({{0, 0, 10, 6}}, 10, 6, keyed);
  EXPECT_EQ(rects,
            (std::vector<ShapeRect>{{0, 0, 10, 2}, {0, 2, 3, 2}, {7, 2, 3, 2}, {0, 4, 10, 2}}));
  EXPECT_TRUE(shapeOfPixels({{0, 0, 10, 6}}, 10, 6, [](int, int) { return true; }).empty());
}

}  // namespace
