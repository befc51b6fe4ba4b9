/*
 * Works in two stages: the constructor clips the shape's rectangles to the window and turns them
 * into sorted, merged stretches for each row, and apply() then fixes a pixel area's alpha in one
 * pass over those rows. The pass relies on the stretches being in order and apart. Colours inside
 * the shape are kept.
 */
#include "platform/window/see_through.h"

#include <algorithm>

namespace platform {

SeeThrough::SeeThrough(const std::vector<ShapeRect>& shape, int width, int height) {
  if (width <= 0 || height <= 0) return;
  rows_.resize(static_cast<std::size_t>(height));
  for (const ShapeRect& r : shape) {
    const int from = std::max(r.x, 0), to = std::min(r.x + r.w, width);
    if (from >= to) continue;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, height); ++y)
      rows_[static_cast<std::size_t>(y)].emplace_back(from, to);
  }
  for (auto& row : rows_) {
    std::sort(row.begin(), row.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& s : row) {
      // With <= rather than <, stretches that merely touch join too: [0,4) and [4,9) become [0,9).
      if (!merged.empty() && s.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, s.second);
      else
        merged.push_back(s);
    }
    row = std::move(merged);
  }
}

void SeeThrough::apply(std::uint32_t* pixels, int pitch, int x, int y, int w, int h) const {
  constexpr std::uint32_t kOpaque = 0xFF000000u;
  const int height = static_cast<int>(rows_.size());
  for (int r = 0; r < h; ++r) {
    auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) +
                                                 static_cast<std::ptrdiff_t>(r) * pitch);
    int at = x;  // window x of the next pixel not yet set
    if (const int wy = y + r; wy >= 0 && wy < height) {
      for (const auto& [from, to] : rows_[static_cast<std::size_t>(wy)]) {
        const int a = std::max(from, x), b = std::min(to, x + w);
        if (a >= b) continue;
        // Clears the gap before the stretch. For x = 10, w = 10 and a stretch [12,15), pixels 0
        // and 1 become 0, 2 to 4 opaque, and the fill after the loop clears 5 to 9. A row outside
        // the window has no stretches, so that last fill clears it whole.
        std::fill(row + (at - x), row + (a - x), 0u);
        for (std::uint32_t* p = row + (a - x); p != row + (b - x); ++p) *p |= kOpaque;
        at = b;
      }
    }
    std::fill(row + (at - x), row + w, 0u);
  }
}

}  // namespace platform
