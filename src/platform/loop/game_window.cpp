#include "platform/loop/game_window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "platform/loop/platform.h"
#include "platform/window/shape.h"
#include "platform/window/wayland_driver.h"
#include "platform/window/wayland_window.h"
#include "platform/window/window_shape.h"
#include "platform/window/x11_window.h"

namespace platform {

namespace {

// The window's shape: the region less the skin's lime pixels, which are the
// see-through runs of its packed picture, as the painter draws it.
std::vector<ShapeRect> shapeFor(const ui::Form& form, Painter& painter, int scale) {
  std::vector<ShapeRect> region;
  if (const assets::Asset* r = assets::find("region.txt")) region = parseRegion(r->bytes());
  const assets::PackedPicture* skin = nullptr;
  int factor = 1;
  if (const ui::Control* drag = form.dragControl(); drag && drag->kind() == ui::Kind::Image)
    skin = painter.packed(static_cast<const ui::Image*>(drag)->picture(), factor);
  return windowShape(form, region, skin, factor, scale);
}

// The 32-pixel icon, at a factor the smallest one of at least its size.
std::string iconName(int scale) {
  std::string name = "icon/icon-32.png";
  if (scale > 1)
    for (int best = 0; const assets::Asset& a : assets::all()) {
      int size = 0;
      if (std::sscanf(a.name, "icon/icon-%d.png", &size) == 1 && size >= 32 * scale &&
          (best == 0 || size < best)) {
        best = size;
        name = a.name;
      }
    }
  if (!assets::find(name))
    for (const assets::Asset& a : assets::all())
      if (std::string_view(a.name).starts_with("icon/")) return a.name;
  return name;
}

}  // namespace

SDL_Point windowPlace(const SDL_Rect& screen, int width, int height) {
  auto along = [](int start, int room, int size) {
    return size <= room ? start + (room - size) / 2 : start;
  };
  return {along(screen.x, screen.w, width), along(screen.y, screen.h, height)};
}

void GameWindow::create(const ui::Form& form, int scale, FontLibrary& fonts) {
  // On Wayland the compositor places the window, and it is drawn at the
  // factor into a surface of the form's own size.
  const bool wayland = onWayland();
  const int size = wayland ? 1 : scale;
  const int w = form.width() * size, h = form.height() * size;
  // The same screen the factor was chosen for; one of unknown size centres.
  SDL_Rect screen{0, 0, 0, 0};
  SDL_Point at{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED)};
  if (SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0)
    at = windowPlace(screen, w, h);
  // Where a compositing manager blends the windows, a visual with alpha, so
  // that the skin's outside is see-through also where the compositor draws
  // the window whole, whatever its shape (sway's and weston's Xwayland). Only
  // this window: the hint goes again once it is made.
  const char* driver = SDL_GetCurrentVideoDriver();
  const unsigned long visual =
      driver && std::string_view(driver) == "x11" ? x11CompositedVisual() : 0;
  if (visual) SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(visual).c_str());
  window_ = makeWindow(form.caption().c_str(), at.x, at.y, w, h,
                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (visual) SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
  if (!window_) throw StartupError(std::string("cannot make the window: ") + SDL_GetError());
  // The X server's own button and pointer events: exact click positions, and the drag.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  setIcon(scale);
  if (!wayland) {
    canvas_ = std::make_unique<WindowCanvas>(window_, fonts);
    return;
  }
  wayland_ = WaylandCanvas::make(window_, fonts);
  if (!wayland_)
    throw StartupError("cannot draw the window: the Wayland compositor shares no memory (wl_shm)");
}

void GameWindow::setIcon(int scale) {
  if (SDL_Surface* icon = loadPictureSurface(iconName(scale))) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
}

void GameWindow::show(const ui::Form& form, int scale, const FrameTrace& trace,
                      std::function<void()> movePressed) {
  // Nothing to decode: the pictures are drawn from their packed runs, and the
  // shape comes from the skin's.
  if (wayland_) {
    wayland_->setShape(shapeFor(form, wayland_->painter(), scale));
    draggable_ = [&form](int x, int y) {
      return form.dragControl() && form.hitTest(x, y) == form.dragControl();
    };
    movePressed_ = std::move(movePressed);
    moveByCompositor(window_, &draggable_, &movePressed_);
    trace.line("phase:shape");
    SDL_ShowWindow(window_);  // the compositor maps it with its first frame
    // Of one size only: tiling compositors float such a window.
    SDL_SetWindowMinimumSize(window_, form.width(), form.height());
    SDL_SetWindowMaximumSize(window_, form.width(), form.height());
    trace.line("phase:shown");
    return;
  }
  const std::vector<ShapeRect> shape = shapeFor(form, canvas_->painter(), scale);
  applyX11Shape(window_, shape);  // not an X11 window: no shape, quietly
  canvas_->setShape(shape);       // a window of a visual with alpha: see-through outside it
  if (canvas_->translucent()) trace.line("visual:alpha");
  trace.line("phase:shape");
  mapX11Window(window_);  // also when a window manager just starting loses the request
  SDL_ShowWindow(window_);
  trace.line("phase:shown");
}

int GameWindow::outputScale() const {
  const int display = wayland_ ? SDL_GetWindowDisplayIndex(window_) : -1;
  return display < 0 ? 0 : wayland_->outputScale(SDL_GetDisplayName(display));
}

void GameWindow::rescale(const ui::Form& form, int scale, FontLibrary& fonts) {
  if (!wayland_) return;
  wayland_->rescale(fonts);
  wayland_->setShape(shapeFor(form, wayland_->painter(), scale));
}

void GameWindow::destroy() {
  canvas_.reset();
  wayland_.reset();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace platform
