#pragma once
// The game's window: the borderless SDL window with its icon, shaped by the
// skin, and its canvas, whose painter draws into it what changed of the form.
// On Wayland the window has the form's size in window pixels and is drawn at
// the factor (its buffer scale); on X11 it has the size of its device pixels.
#include <SDL.h>

#include <functional>
#include <memory>

#include "platform/draw/fonts.h"
#include "platform/draw/painter.h"
#include "platform/window/frame_trace.h"
#include "platform/window/wayland_canvas.h"
#include "platform/window/window_canvas.h"
#include "ui/form.h"

namespace platform {

// Where a window of width x height goes on a screen (its bounds): in each
// axis centred on the screen when it fits, else at the screen's left or top
// edge, so that the window's upper-left corner is always on the screen.
SDL_Point windowPlace(const SDL_Rect& screen, int width, int height);

class GameWindow {
 public:
  GameWindow() = default;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;
  ~GameWindow() { destroy(); }

  // Makes the hidden window for `form`: borderless, the form's size at the
  // factor, placed on the first screen by windowPlace(), the icon, the
  // form's caption as its title; then its canvas. Throws StartupError when
  // the window cannot be made.
  void create(const ui::Form& form, int scale, FontLibrary& fonts);
  // Shapes the window by the skin (the region less the skin's lime pixels,
  // which are the see-through runs of its packed picture) and shows it.
  // Tells the phases to `trace`. On Wayland a left press on the form's drag
  // control moves the window through the compositor, and `movePressed` is
  // told of the press (the form hears nothing of it).
  void show(const ui::Form& form, int scale, const FrameTrace& trace,
            std::function<void()> movePressed = {});
  void destroy();
  // On Wayland: the scale of the output the compositor says the window is on
  // (0 when unknown, and on X11); and the window drawn at another factor
  // from now on (the fonts' factor is that already).
  int outputScale() const;
  void rescale(const ui::Form& form, int scale, FontLibrary& fonts);

  SDL_Window* sdl() const { return window_; }
  Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0u; }
  // nullptr before create().
  Painter* painter() const {
    return canvas_ ? &canvas_->painter() : wayland_ ? &wayland_->painter() : nullptr;
  }
  // Draws what changed of the form and shows it; `lost`: the window may have
  // lost what it showed (WindowCanvas::present).
  void present(const ui::Form& form, bool lost) {
    if (canvas_) canvas_->present(form, lost);
    if (wayland_) wayland_->present(form, lost);
  }
  // On Wayland: a buffer made ready for the frame that a press is about to
  // bring (its own or its release's), if the compositor holds every one.
  void prepareFrame() {
    if (wayland_) wayland_->prepare();
  }
  // How the last present() drew (WindowCanvas::path; "wl_shm" on Wayland),
  // or nullptr.
  const char* canvasPath() const {
    return canvas_ ? canvas_->path() : wayland_ ? "wl_shm" : nullptr;
  }
  // Takes note of what the window lost, among the X server's events.
  void handle(const SDL_Event& event) {
    if (canvas_) canvas_->handle(event);
  }

 private:
  void setIcon(int scale);
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowCanvas> canvas_;    // on X11 (and SDL's other drivers)
  std::unique_ptr<WaylandCanvas> wayland_;  // on Wayland
  std::function<bool(int, int)> draggable_;
  std::function<void()> movePressed_;
};

}  // namespace platform
