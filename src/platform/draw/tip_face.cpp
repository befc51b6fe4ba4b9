/*
 * Sizes and paints a box of text lines: both steps split the text alike and use the same font and
 * line height, so the measured box fits what is painted.
 */
#include "platform/draw/tip_face.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/draw/painter.h"
#include "ui/controls.h"

namespace platform {

namespace {

constexpr int kTextPx = ui::EditBox::kFontPx;
constexpr SDL_Color kBack{255, 255, 225, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};

// The text's lines (split at "\n").
std::vector<std::string_view> linesOf(const std::string& text) {
  // The views point into `text`, which must outlive them.
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  // Runs even for an empty rest, so there is at least one line: "a\n" gives "a" and "".
  lines.push_back(rest);
  return lines;
}

}  // namespace

SDL_Point tooltipSize(FontLibrary& fonts, const std::string& text) {
  int tw = 0;
  const std::vector<std::string_view> lines = linesOf(text);
  for (const std::string_view line : lines)
    tw = std::max(tw, fonts.textWidth("", kTextPx, false, line));
  const int th = fonts.lineHeight("", kTextPx, false);
  return {tw + 8, th * static_cast<int>(lines.size()) + 4};
}

void drawTooltipFace(Painter& p, const SDL_Rect& box, const std::string& text) {
  p.fill(box, kBlack);
  // The black left uncovered is the frame.
  p.fill({box.x + 1, box.y + 1, std::max(0, box.w - 2), std::max(0, box.h - 2)}, kBack);
  const int th = p.fonts().lineHeight("", kTextPx, false);
  int y = box.y + 2;
  for (const std::string_view line : linesOf(text)) {
    p.text("", kTextPx, false, std::string(line), box.x + 4, y, kBlack);
    y += th;
  }
}

}  // namespace platform
