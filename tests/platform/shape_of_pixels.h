#pragma once
// The window's shape with the keyed pixels given one by one, as a test
// knows them: each row's keyed pixels joined into stretches.
#include <functional>
#include <vector>

#include "platform/window/shape.h"

inline std::vector<platform::ShapeRect> shapeOfPixels(
    const std::vector<platform::ShapeRect>& region, int width, int height,
    const std::function<bool(int x, int y)>& keyed) {
  return platform::shapeRectsByStretches(region, width, height,
                                         [&](int y, platform::Stretches& out) {
                                           for (int x = 0; x < width; ++x) {
                                             if (!keyed(x, y)) continue;
                                             if (!out.empty() &&
                                                 out.back().first + out.back().second == x)
                                               ++out.back().second;
                                             else
                                               out.emplace_back(x, 1);
                                           }
                                         });
}
