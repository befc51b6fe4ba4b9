#pragma once
#include <cstdint>
#include <vector>

namespace ui {

// A decoded mouse cursor: straight (non-premultiplied) RGBA pixels, row by row
// from the top, and the hotspot in pixels from the upper-left corner.
struct CursorImage {
  int width = 0;
  int height = 0;
  int hotspotX = 0;
  int hotspotY = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

}  // namespace ui
