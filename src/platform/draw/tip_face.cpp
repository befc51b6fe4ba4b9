/*
 * Measures a tip and paints it with the same font and margins, so a box from tooltipSize fits its
 * text.
 */
#include "platform/draw/tip_face.h"

#include <algorithm>

#include "platform/draw/painter.h"
#include "ui/controls.h"

namespace platform {

namespace {

constexpr int kTextPx = ui::EditBox::kFontPx;
constexpr SDL_Color kBack{255, 255, 225, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};

}  // namespace

SDL_Point tooltipSize(FontLibrary& fonts, const std::string& text) {
  const int tw = fonts.textWidth("", kTextPx, false, text);
  const int th = fonts.lineHeight("", kTextPx, false);
  // Text of 50 x 13 gives 58 x 17.
  return {tw + 8, th + 4};
}

void drawTooltipFace(Painter& p, const SDL_Rect& box, const std::string& text) {
  p.fill(box, kBlack);
  // Leaves the outermost pixel of the black fill showing as the frame.
  p.fill({box.x + 1, box.y + 1, std::max(0, box.w - 2), std::max(0, box.h - 2)}, kBack);
  p.text("", kTextPx, false, text, box.x + 4, box.y + 2, kBlack);
}

}  // namespace platform
