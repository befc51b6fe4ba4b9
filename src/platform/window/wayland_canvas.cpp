#include "platform/window/wayland_canvas.h"

namespace platform {

std::unique_ptr<WaylandCanvas> WaylandCanvas::make(SDL_Window* window, FontLibrary& fonts) {
  std::unique_ptr<WaylandFrames> frames = WaylandFrames::make(window, fonts.scale(), true);
  if (!frames) return nullptr;
  return std::unique_ptr<WaylandCanvas>(new WaylandCanvas(std::move(frames), fonts));
}

void WaylandCanvas::rescale(FontLibrary& fonts) {
  frames_->setScale(fonts.scale());
  painter_ = std::make_unique<Painter>(nullptr, fonts);
}

void WaylandCanvas::present(const ui::Form& form, bool again) {
  // A buffer first: without one (the compositor has given none back) what
  // changed waits for the next frame.
  SDL_Surface* surface = frames_->begin();
  if (!surface) return;
  std::vector<SDL_Rect> areas = painter_->changes(form);
  const int k = frames_->scale();
  if (again) areas = {{0, 0, form.width() * k, form.height() * k}};
  painter_->setTarget(surface);
  for (const SDL_Rect& r : areas) painter_->draw(form, r);
  painter_->setTarget(nullptr);
  frames_->show(areas);
}

}  // namespace platform
