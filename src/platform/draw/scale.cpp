/*
 * Picks a whole-number window scale from two text settings, the first usable one winning, and
 * lowers it until the window fits the screen. Both parsers return 0 for missing or malformed text,
 * which makes chooseScale move on.
 */
#include "platform/draw/scale.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

std::string_view trimmed(const char* value) {
  std::string_view s(value);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

int scaleFromGdkScale(const char* value) {
  if (!value) return 0;
  std::string_view s = trimmed(value);
  if (s.size() != 1 || s[0] < '1' || s[0] > '0' + kMaxScale) return 0;
  return s[0] - '0';
}

int scaleFromXftDpi(const char* value) {
  if (!value) return 0;
  // Copied because strtod needs a terminator right after the trimmed text.
  std::string text(trimmed(value));
  if (text.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  const double dpi = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(dpi) || dpi <= 0) return 0;
  return dpi < 144 ? 1 : dpi < 240 ? 2 : 3;
}

int chooseScale(const char* gdkScale, const char* xftDpi, int screenWidth, int screenHeight,
                int width, int height) {
  int k = scaleFromGdkScale(gdkScale);
  if (k == 0) k = scaleFromXftDpi(xftDpi);
  if (k == 0) k = 1;
  // An 800 x 600 window at 3 on a 1920 x 1080 screen drops to 2 (2400 wide), then 1 (1200 high).
  if (screenWidth > 0 && screenHeight > 0)
    while (k > 1 && (width * k > screenWidth || height * k > screenHeight)) --k;
  return k;
}

}  // namespace platform
