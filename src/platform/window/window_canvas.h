#pragma once
// The game window's frames. Each frame the painter draws only what changed
// since the last one, and only that reaches the window.
//
// On X11 (with the X server's shared-memory extension) it is drawn a band at
// a time into two small buffers shared with the server, which copies each
// band into the window while the next one is drawn. A frame of all of the
// window (the first one) is put together in a pixmap of the server's first,
// made for that frame only, and reaches the window whole, in one copy.
// Neither the program nor the server keeps a picture of the whole window:
// what the window loses (covered, then shown again) is
// drawn again, as the server's exposure events tell. Anywhere else the
// painter draws into SDL's surface of the window, which keeps it all.
//
// A window of a 32-bit visual (made so where a compositing manager runs) is
// see-through outside its shape: each of the three ways sets the alpha of
// what it draws from the shape the window was given.
#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/draw/fonts.h"
#include "platform/draw/painter.h"
#include "platform/window/see_through.h"
#include "platform/window/shape.h"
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
  // Draws what changed of the form and what the window lost, and shows it.
  // `again`: the window may have lost what it showed; unless the X server's
  // events told what (through handle()), all of it is drawn again.
  void present(const ui::Form& form, bool again);
  // Takes note of the window's exposures among the X server's events.
  void handle(const SDL_Event& event);
  // The window's shape, in device pixels: where a window of a 32-bit visual
  // is opaque. Of no effect on any other window.
  void setShape(const std::vector<ShapeRect>& shape);
  // Whether the window has a 32-bit visual whose alpha the compositor blends.
  bool translucent() const { return translucent_; }
  // The way the last present() went: "shm-pixmap" (a frame of all of the
  // window, put together in one pixmap from bands in shared memory),
  // "shm-bands" (bands in shared memory straight into the window),
  // "sdl-surface" (SDL's surface of the window); nullptr when it drew nothing.
  const char* path() const { return path_; }

 private:
  struct X11;
  SDL_Window* window_;
  Painter painter_;
  std::unique_ptr<X11> x11_;
  bool translucent_ = false;
  SeeThrough seeThrough_;
  const char* path_ = nullptr;
};

}  // namespace platform
