#pragma once
// The factor the window is drawn at on screens of a high pixel density: a
// whole number, chosen once at start the way the desktop tells X11 programs
// (GDK_SCALE, else the X server's Xft.dpi resource). The controls, the layout
// and every handler keep their own pixels; the platform multiplies on the
// way out and divides on the way in. Pure computation, no SDL or X11.
#include <string_view>

namespace platform {

// The largest factor GDK_SCALE may ask for.
inline constexpr int kMaxScale = 4;

// GDK_SCALE's value as a factor: a whole number from 1 to 4 (digits only, as
// in "2"); 0 when it is unset or holds anything else.
int scaleFromGdkScale(const char* value);
// The factor an Xft.dpi value asks for: below 144 dpi 1, from 144 to 239 2,
// from 240 on 3; 0 when the value is unset or no positive number.
int scaleFromXftDpi(const char* value);

// The factor for a window of width x height pixels: GDK_SCALE when it holds
// a factor, else Xft.dpi's, else 1; then stepped down while the window at
// that factor would not fit on a screen of screenWidth x screenHeight (a
// screen of unknown size, 0 x 0, is no limit). Never less than 1.
int chooseScale(const char* gdkScale, const char* xftDpi, int screenWidth, int screenHeight,
                int width, int height);

// Floor division of a window coordinate in device pixels by the factor:
// every device pixel of a window pixel's block is that window pixel, also
// left of and above the window (the mouse is captured while dragging).
inline int toWindowPixels(int device, int scale) {
  return device >= 0 ? device / scale : -((-device + scale - 1) / scale);
}

// Rounds a width of device pixels up to whole window pixels: text measured at
// the factor never takes more room than the window pixels it is given.
inline int ceilToWindowPixels(int device, int scale) {
  return device >= 0 ? (device + scale - 1) / scale : -(-device / scale);
}

}  // namespace platform
