#include "platform/loop/game_window.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "platform/loop/platform.h"
#include "platform/window/shape.h"
#include "platform/window/window_shape.h"
#include "platform/window/x11_window.h"

namespace platform {

namespace {

void forEachImage(const ui::Control& c, const std::function<void(const ui::Image&)>& f) {
  for (const ui::Control* child : c.children()) {
    if (child->kind() == ui::Kind::Image) f(*static_cast<const ui::Image*>(child));
    forEachImage(*child, f);
  }
}

// The window's shape: the region less the skin's lime pixels.
std::vector<ShapeRect> shapeFor(const ui::Form& form, const PixelView* skin, int scale) {
  std::vector<ShapeRect> region;
  if (const assets::Asset* r = assets::find("region.txt")) region = parseRegion(r->bytes());
  return windowShape(form, region, skin, scale);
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
  const int w = form.width() * scale, h = form.height() * scale;
  // The same screen the factor was chosen for; one of unknown size centres.
  SDL_Rect screen{0, 0, 0, 0};
  SDL_Point at{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED)};
  if (SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0)
    at = windowPlace(screen, w, h);
  window_ = SDL_CreateWindow(form.caption().c_str(), at.x, at.y, w, h,
                             SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window_) throw StartupError(std::string("cannot make the window: ") + SDL_GetError());
  // The X server's own button and pointer events: exact click positions, and the drag.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  setIcon(scale);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_)
    throw StartupError(std::string("cannot make the window's renderer: ") + SDL_GetError());
  painter_ = std::make_unique<Painter>(renderer_, fonts);
}

void GameWindow::setIcon(int scale) {
  if (SDL_Surface* icon = loadPictureSurface(iconName(scale))) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
}

void GameWindow::show(const ui::Form& form, int scale, const FrameTrace& trace) {
  // The pictures on screen at first decode on a few threads straight into
  // their textures; the thread that decodes the skin also works out the
  // window's shape from it.
  std::vector<std::string> names;
  const std::string* skinName = nullptr;
  if (const ui::Control* drag = form.dragControl(); drag && drag->kind() == ui::Kind::Image)
    skinName = &static_cast<const ui::Image*>(drag)->picture();
  forEachImage(form, [&](const ui::Image& img) {
    bool shows = img.showing() && !Painter::hiddenUnderPanel(img);
    if (!img.picture().empty() && (shows || &img.picture() == skinName) &&
        std::find(names.begin(), names.end(), img.picture()) == names.end())
      names.push_back(img.picture());
  });
  std::optional<std::vector<ShapeRect>> shape;
  Painter::Loading loading(*painter_, names, [&](const std::string& name, const PixelView& pixels) {
    if (skinName && name == *skinName) shape = shapeFor(form, &pixels, scale);
  });
  if (skinName) loading.wait(*skinName);
  if (!shape) shape = shapeFor(form, nullptr, scale);
  trace.line("phase:shape");
  // After the renderer: creating it may have re-created the X window. The
  // other pictures go on decoding while the window is mapped.
  applyX11Shape(window_, *shape);  // not an X11 window: no shape, quietly
  SDL_ShowWindow(window_);
  trace.line("phase:shown");
  loading.finish();
  trace.line("phase:decoded");
}

void GameWindow::destroy() {
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace platform
