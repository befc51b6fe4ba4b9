/*
 * Turns region text into rectangles, scales them, and builds the window's shape row by row. For
 * each row the region's stretches are joined, the keyed ones cut out, and the remaining runs
 * matched with the rectangles still open from the row above. A rectangle grows while its run
 * repeats exactly and is finished when it does not.
 */
#include "platform/window/shape.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace platform {

namespace {

// Skips blanks and commas, reads one number and moves s past it, so calls in a row read successive
// numbers. On failure out keeps its value.
bool readInt(std::string_view& s, int& out) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
  s.remove_prefix(i);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc()) return false;
  s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  return true;
}

}  // namespace

std::vector<ShapeRect> parseRegion(std::string_view text) {
  std::vector<ShapeRect> out;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    int l, t, r, b;
    // The order of the calls is the order of the fields; text after the fourth number is ignored.
    if (!readInt(line, l) || !readInt(line, t) || !readInt(line, r) || !readInt(line, b)) continue;
    if (r <= l || b <= t) continue;
    // Edges become sizes: "10 5 30 25" gives a 20 x 20 rectangle at (10, 5).
    out.push_back({l, t, r - l, b - t});
  }
  return out;
}

std::vector<ShapeRect> scaleRects(const std::vector<ShapeRect>& rects, int factor) {
  if (factor == 1) return rects;
  std::vector<ShapeRect> out;
  out.reserve(rects.size());
  for (const ShapeRect& r : rects)
    out.push_back({r.x * factor, r.y * factor, r.w * factor, r.h * factor});
  return out;
}

std::vector<ShapeRect> shapeRectsByStretches(const std::vector<ShapeRect>& region, int width,
                                             int height,
                                             const std::function<void(int, Stretches&)>& keyedOn) {
  std::vector<ShapeRect> done;
  if (width <= 0 || height <= 0) return done;
  // Runs still open from the rows above, by x.
  std::vector<ShapeRect> open, next;
  // covered and runs hold (from, to) pairs with to exclusive, while keyed holds (first, width).
  Stretches covered, keyed, runs;
  for (int y = 0; y < height; ++y) {
    // The region's stretches of the row, joined where they meet or overlap.
    covered.clear();
    for (const ShapeRect& r : region) {
      if (y < r.y || y >= r.y + r.h) continue;
      const int a = std::max(0, r.x), b = std::min(width, r.x + r.w);
      if (a < b) covered.emplace_back(a, b);
    }
    std::sort(covered.begin(), covered.end());
    runs.clear();
    for (auto [a, b] : covered) {
      // Sorted by start, a stretch can only touch or overlap the last run: (0, 5) and (5, 9)
      // become (0, 9).
      if (!runs.empty() && a <= runs.back().second)
        runs.back().second = std::max(runs.back().second, b);
      else
        runs.emplace_back(a, b);
    }
    // Less the keyed stretches: runs as (from, to) until here.
    keyed.clear();
    if (keyedOn) keyedOn(y, keyed);
    if (!keyed.empty()) {
      covered.swap(runs);
      runs.clear();
      // k never goes back, because both lists increase in x. The inner loop uses its own j, since
      // one keyed stretch may cut two runs.
      std::size_t k = 0;
      for (auto [a, b] : covered) {
        while (k < keyed.size() && keyed[k].first + keyed[k].second <= a) ++k;
        // Run (0, 10) with keyed (3, 2) and (8, 4) leaves (0, 3) and (5, 8); from ends at 12, so
        // nothing follows.
        int from = a;
        for (std::size_t j = k; j < keyed.size() && keyed[j].first < b; ++j) {
          if (keyed[j].first > from) runs.emplace_back(from, keyed[j].first);
          from = std::max(from, keyed[j].first + keyed[j].second);
        }
        if (from < b) runs.emplace_back(from, b);
      }
    }
    next.clear();
    // Walks open and runs together by x. A run that starts at o.x with another width closes o but
    // is not consumed here; it starts a new rectangle on a later pass or in the loop after this
    // one.
    std::size_t j = 0;
    for (const ShapeRect& o : open) {
      while (j < runs.size() && runs[j].first < o.x) {
        next.push_back({runs[j].first, y, runs[j].second - runs[j].first, 1});
        ++j;
      }
      if (j < runs.size() && runs[j].first == o.x && runs[j].second - runs[j].first == o.w) {
        next.push_back({o.x, o.y, o.w, o.h + 1});
        ++j;
      } else {
        done.push_back(o);
      }
    }
    for (; j < runs.size(); ++j)
      next.push_back({runs[j].first, y, runs[j].second - runs[j].first, 1});
    std::sort(next.begin(), next.end(),
              [](const ShapeRect& a, const ShapeRect& b) { return a.x < b.x; });
    open.swap(next);
  }
  // Rectangles that reach the bottom row were never closed above.
  done.insert(done.end(), open.begin(), open.end());
  // Rectangles were added in the order they closed, not the order they began.
  std::sort(done.begin(), done.end(), [](const ShapeRect& a, const ShapeRect& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return done;
}

}  // namespace platform
