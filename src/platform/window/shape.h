#pragma once
// The window's shape: the background's region, less every pixel of the skin
// that is painted in the lime key colour. Pure computation, no SDL or X11.
#include <functional>
#include <string_view>
#include <vector>

namespace platform {

struct ShapeRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const ShapeRect&, const ShapeRect&) = default;
};

// Reads the region text: one rectangle a line, "left top right bottom" in
// window coordinates, right and bottom exclusive. Blank lines and lines that
// start with '#' are skipped, as are malformed or empty rectangles.
std::vector<ShapeRect> parseRegion(std::string_view text);

// The rectangles, each `factor` times as large, at `factor` times the
// coordinates: a shape of window pixels in device pixels.
std::vector<ShapeRect> scaleRects(const std::vector<ShapeRect>& rects, int factor);

// The rectangles that make up the window's shape within width x height: the
// union of `region` (clipped to the window) less every keyed pixel, found a
// row at a time: `unkey(y, row)` clears row[x] (width bytes, 1 where the
// region is) for every keyed pixel of row y. Rows are cut into runs, and runs
// that repeat on the rows below are merged into one taller rectangle. Sorted
// by y, then x.
std::vector<ShapeRect> shapeRectsByRow(const std::vector<ShapeRect>& region, int width, int height,
                                       const std::function<void(int y, unsigned char* row)>& unkey);

}  // namespace platform
