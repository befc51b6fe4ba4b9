/*
 * Builds the shape at the skin's factor first and enlarges it last: the region goes to
 * shapeRectsByStretches() with a callback that lists the see-through stretches of one row, and the
 * resulting rectangles are scaled by what remains of the factor.
 */
#include "platform/window/window_shape.h"

#include <algorithm>

namespace platform {

std::vector<ShapeRect> windowShape(const ui::Form& form, const std::vector<ShapeRect>& shapeRegion,
                                   const assets::PackedPicture* skin, int skinFactor, int scale) {
  if (skin && (skinFactor < 1 || scale % skinFactor != 0)) skin = nullptr;  // of no use here
  const int f = skin ? skinFactor : 1;
  const int width = form.width() * f, height = form.height() * f;
  std::vector<ShapeRect> region = scaleRects(shapeRegion, f);
  // An empty region stands for the whole window, not for an empty shape.
  if (region.empty()) region.push_back({0, 0, width, height});
  int skinX = 0, skinY = 0;
  ShapeRect skinBox{0, 0, 0, 0};
  if (const ui::Control* drag = form.dragControl();
      skin && drag && drag->kind() == ui::Kind::Image) {
    const auto& img = static_cast<const ui::Image&>(*drag);
    skinBox = {img.windowLeft() * f, img.windowTop() * f, img.width() * f, img.height() * f};
    skinX = skinBox.x + img.pictureLeft() * f;
    skinY = skinBox.y + img.pictureTop() * f;
  }
  // The skin's see-through runs on the row, inside its control's box.
  auto keyedOn = [&](int y, Stretches& out) {
    if (!skin || y < skinBox.y || y >= skinBox.y + skinBox.h) return;
    const int sy = y - skinY;
    if (sy < 0 || sy >= skin->height()) return;
    const int from = std::max({0, skinBox.x}), to = std::min(skinBox.x + skinBox.w, width);
    int x = skinX;
    // A run holds only its length, so x must advance over the kinds that are passed by as well.
    for (const assets::PackedRun* r = skin->row(sy); x < skinX + skin->width();
         x += r->length, ++r) {
      if (r->kind != assets::PackedRun::Skip) continue;
      // With a left limit of 8, a run from 5 to 15 is cut to start 8, length 7.
      const int a = std::max(x, from), b = std::min(x + r->length, to);
      if (a < b) out.emplace_back(a, b - a);
    }
  };
  // With scale 4 and f 2 the rectangles are doubled here; the division is exact because a factor
  // that does not divide scale was dropped above.
  return scaleRects(shapeRectsByStretches(region, width, height, keyedOn), scale / f);
}

}  // namespace platform
