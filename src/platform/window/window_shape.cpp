#include "platform/window/window_shape.h"

#include <algorithm>

namespace platform {

std::vector<ShapeRect> windowShape(const ui::Form& form, const std::vector<ShapeRect>& shapeRegion,
                                   const PixelView* skin, int scale) {
  const int f = skin && skin->factor > 0 && scale % skin->factor == 0 ? skin->factor : 1;
  if (skin && f != skin->factor) skin = nullptr;  // a skin of no use at this factor
  const int width = form.width() * f, height = form.height() * f;
  std::vector<ShapeRect> region = scaleRects(shapeRegion, f);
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
  auto unkey = [&](int y, unsigned char* row) {
    if (!skin || y < skinBox.y || y >= skinBox.y + skinBox.h) return;
    int from = std::max({0, skinBox.x, skinX}), to = std::min(skinBox.x + skinBox.w, width);
    to = std::min(to, skinX + skin->w);
    int sy = y - skinY;
    if (sy < 0 || sy >= skin->h) return;
    auto* line = reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(skin->pixels) +
                                                 static_cast<std::ptrdiff_t>(sy) * skin->pitch);
    for (int x = from; x < to; ++x)
      if ((line[x - skinX] & 0x00FFFFFFu) == 0x0000FF00u) row[x] = 0;
  };
  return scaleRects(shapeRectsByRow(region, width, height, unkey), scale / f);
}

}  // namespace platform
