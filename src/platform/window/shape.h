#pragma once
// The window's shape: the background's region, less every pixel of the skin
// that is painted in the lime key colour. Pure computation, no SDL or X11.
#include <functional>
#include <string_view>
#include <utility>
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
// row at a time: `keyedOn(y, out)` puts row y's keyed stretches into `out`
// (which comes empty). Rows are cut into runs, and runs that repeat on the
// rows below are merged into one taller rectangle. Sorted by y, then x.
using Stretches = std::vector<std::pair<int, int>>;  // (first x, width), in increasing x, apart
std::vector<ShapeRect> shapeRectsByStretches(
    const std::vector<ShapeRect>& region, int width, int height,
    const std::function<void(int y, Stretches& out)>& keyedOn);

}  // namespace platform
