#pragma once
// The game window's frames. Each frame the painter draws only what changed
// since the last one, and only that reaches the window.
//
// On X11 (with the X server's shared-memory extension) the frame lives in a
// pixmap of the X server, as a toolkit's double buffer does: what changed is
// drawn into it in bands through one small buffer shared with the server,
// then copied to the window, and a window that lost what it showed (covered,
// then shown again) gets it back from the pixmap without drawing. The
// program itself holds no picture of the whole window. Anywhere else the
// painter draws into SDL's surface of the window.
#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/draw/fonts.h"
#include "platform/draw/painter.h"
#include "ui/form.h"

namespace platform {

class WindowCanvas {
 public:
  // For a window of the form's size at the fonts' factor.
  WindowCanvas(SDL_Window* window, FontLibrary& fonts);
  ~WindowCanvas();
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;

  Painter& painter() { return painter_; }
  // Draws what changed of the form and shows it; `again`: the window may
  // have lost what it showed, so all of it is shown again too.
  void present(const ui::Form& form, bool again);
  // Whether frames go through the X server's pixmap.
  bool throughPixmap() const { return x11_ != nullptr; }

 private:
  struct X11;
  SDL_Window* window_;
  Painter painter_;
  std::unique_ptr<X11> x11_;
};

}  // namespace platform
