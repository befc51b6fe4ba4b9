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
  pending_.clear();  // the new painter's first frame is all of the window
}

void WaylandCanvas::present(const ui::Form& form, bool again) {
  // What changed first: a frame that changes nothing takes no buffer (a
  // second one is made only for a frame due while the compositor still
  // holds the first). Without a buffer (the compositor has given none back)
  // what changed waits for the next frame.
  std::vector<SDL_Rect> changed = painter_->changes(form);
  pending_.insert(pending_.end(), changed.begin(), changed.end());
  const int k = frames_->scale();
  if (again) pending_ = {{0, 0, form.width() * k, form.height() * k}};
  if (pending_.empty() && !frames_->shapeChanged()) return;
  SDL_Surface* surface = frames_->begin();
  if (!surface) return;
  painter_->setTarget(surface);
  for (const SDL_Rect& r : pending_) painter_->draw(form, r);
  painter_->setTarget(nullptr);
  frames_->show(pending_);
  pending_.clear();
}

}  // namespace platform
