#pragma once
// A window of a 32-bit visual, where a compositing manager blends the
// windows: its pixels' alpha, from the window's shape. Inside the shape the
// pixels are opaque; outside it they are 0, see-through (the compositor takes
// the colours as premultiplied by alpha). Pure computation, no SDL or X11.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/window/shape.h"

namespace platform {

class SeeThrough {
 public:
  SeeThrough() = default;
  // From the shape's rectangles in device pixels, of a window width x height.
  SeeThrough(const std::vector<ShapeRect>& shape, int width, int height);
  bool empty() const { return rows_.empty(); }
  // Sets the alpha of the window's area (x, y, w, h), whose pixels lie at
  // `pixels`, `pitch` bytes a row, 32 bits each with alpha in the top 8 bits.
  void apply(std::uint32_t* pixels, int pitch, int x, int y, int w, int h) const;

 private:
  // Each row's stretches [from, to) inside the shape, in increasing x, apart.
  std::vector<std::vector<std::pair<int, int>>> rows_;
};

}  // namespace platform
