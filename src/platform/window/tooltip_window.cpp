/*
 * Computes a tip's rectangle, paints the tip into a temporary surface and hands that to a Wayland
 * or an X11 popup, whichever fits the owner window. The tip is measured in window pixels and
 * multiplied by the font scale before it is placed, and at most one of the two popups is held at a
 * time.
 */
#include "platform/window/tooltip_window.h"

#include <algorithm>

#include "platform/draw/painter.h"
#include "platform/draw/tip_face.h"

namespace platform {

namespace {

constexpr int kBelowPointer = 20;  // below the arrow's point
constexpr int kAbovePointer = 2;

}  // namespace

SDL_Rect placeTooltip(SDL_Point size, SDL_Point pointer, const SDL_Rect& screen, int scale) {
  SDL_Rect r{pointer.x, pointer.y + kBelowPointer * scale, size.x, size.y};
  // On a screen 600 high, a tip 30 high for a pointer at y = 590 would end at 640, so at scale 1
  // it goes to 590 - 30 - 2 = 558.
  if (r.y + r.h > screen.y + screen.h) r.y = pointer.y - r.h - kAbovePointer * scale;
  // The inner max keeps the upper bound from falling below the lower, which std::clamp does not
  // allow; a tip wider than the screen starts at its left edge.
  r.x = std::clamp(r.x, screen.x, std::max(screen.x, screen.x + screen.w - r.w));
  r.y = std::clamp(r.y, screen.y, std::max(screen.y, screen.y + screen.h - r.h));
  return r;
}

void TooltipWindow::show(SDL_Window* owner, const std::string& text, SDL_Point pointer,
                         const SDL_Rect& screen) {
  hide();
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  const bool wayland = waylandSurfaceOf(owner, display, surface);
  const std::uint32_t format =
      wayland ? static_cast<std::uint32_t>(SDL_PIXELFORMAT_RGB888) : X11Popup::pixelFormat(owner);
  if (text.empty() || format == SDL_PIXELFORMAT_UNKNOWN) return;
  // The tip in window pixels, and on the screen at the window's factor.
  const int k = fonts_.scale();
  const SDL_Point size = tooltipSize(fonts_, text);
  const SDL_Rect box = placeTooltip({size.x * k, size.y * k}, pointer, screen, k);
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, format);
  if (!picture) return;
  {
    // The block ends the painter's life before the surface is passed on and freed.
    Painter p(picture, fonts_);
    drawTooltipFace(p, {0, 0, size.x, size.y}, text);
  }
  if (wayland)
    waylandPopup_ = WaylandPopup::show(owner, box.x, box.y, picture, k);
  else
    popup_ = X11Popup::show(owner, box.x, box.y, picture);
  // Without a popup, box_ keeps the place of an earlier tip, so it means something only while
  // shown() is true.
  if (shown()) box_ = box;
  SDL_FreeSurface(picture);
}

}  // namespace platform
