#include "platform/window/shape.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace platform {

namespace {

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
    if (!readInt(line, l) || !readInt(line, t) || !readInt(line, r) || !readInt(line, b)) continue;
    if (r <= l || b <= t) continue;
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

std::vector<ShapeRect> shapeRectsByRow(const std::vector<ShapeRect>& region, int width, int height,
                                       const std::function<void(int, unsigned char*)>& unkey) {
  std::vector<ShapeRect> done;
  if (width <= 0 || height <= 0) return done;
  std::vector<unsigned char> row(static_cast<std::size_t>(width));
  // Runs still open from the rows above: (x, w) -> index into `open`.
  std::vector<ShapeRect> open;
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (const ShapeRect& r : region) {
      if (y < r.y || y >= r.y + r.h) continue;
      int a = std::max(0, r.x), b = std::min(width, r.x + r.w);
      for (int x = a; x < b; ++x) row[static_cast<std::size_t>(x)] = 1;
    }
    if (unkey) unkey(y, row.data());
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < width;) {
      if (!row[static_cast<std::size_t>(x)]) {
        ++x;
        continue;
      }
      int s = x;
      while (x < width && row[static_cast<std::size_t>(x)]) ++x;
      runs.emplace_back(s, x - s);
    }
    std::vector<ShapeRect> next;
    std::size_t j = 0;
    for (const ShapeRect& o : open) {
      while (j < runs.size() && runs[j].first < o.x) {
        next.push_back({runs[j].first, y, runs[j].second, 1});
        ++j;
      }
      if (j < runs.size() && runs[j].first == o.x && runs[j].second == o.w) {
        next.push_back({o.x, o.y, o.w, o.h + 1});
        ++j;
      } else {
        done.push_back(o);
      }
    }
    for (; j < runs.size(); ++j) next.push_back({runs[j].first, y, runs[j].second, 1});
    std::sort(next.begin(), next.end(),
              [](const ShapeRect& a, const ShapeRect& b) { return a.x < b.x; });
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  std::sort(done.begin(), done.end(), [](const ShapeRect& a, const ShapeRect& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return done;
}

}  // namespace platform
