#pragma once
// The game window's canvas on Wayland: the painter draws what changed of the
// form into the window's shared-memory frames (WaylandFrames), at the fonts'
// factor, see-through and out of the input region outside the skin.
#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/draw/fonts.h"
#include "platform/draw/painter.h"
#include "platform/window/shape.h"
#include "platform/window/wayland_frames.h"
#include "ui/form.h"

namespace platform {

class WaylandCanvas {
 public:
  // nullptr when `window` is no Wayland window or has no shared memory.
  static std::unique_ptr<WaylandCanvas> make(SDL_Window* window, FontLibrary& fonts);
  Painter& painter() { return *painter_; }
  // Draws at the fonts' factor from now on, with a painter of its own.
  void rescale(FontLibrary& fonts);
  // The window's shape (device pixels), from the next frame on.
  void setShape(const std::vector<ShapeRect>& rects) { frames_->setShape(rects); }
  // The scale of the output of that description (SDL's name of the
  // display), 0 when unknown.
  int outputScale(const char* description) { return frames_->outputScale(description); }
  // A buffer ready for a frame soon due (WaylandFrames::prepare).
  void prepare() { frames_->prepare(); }
  // Draws what changed of the form (all of it when `again`) and shows it.
  void present(const ui::Form& form, bool again);

 private:
  WaylandCanvas(std::unique_ptr<WaylandFrames> frames, FontLibrary& fonts)
      : frames_(std::move(frames)), painter_(std::make_unique<Painter>(nullptr, fonts)) {}
  std::unique_ptr<WaylandFrames> frames_;
  std::unique_ptr<Painter> painter_;
  // What changed and is not shown yet (device pixels), when no buffer was free.
  std::vector<SDL_Rect> pending_;
};

}  // namespace platform
