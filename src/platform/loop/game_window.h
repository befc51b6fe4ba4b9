#pragma once
// The game's window: the borderless SDL window with its icon, shaped by the
// skin, its software renderer and the painter that draws the form into it.
#include <SDL.h>

#include <memory>

#include "platform/draw/fonts.h"
#include "platform/draw/painter.h"
#include "platform/window/frame_trace.h"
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
  // form's caption as its title; then its renderer and painter. Throws
  // StartupError when either cannot be made.
  void create(const ui::Form& form, int scale, FontLibrary& fonts);
  // Decodes the pictures on screen at first, shapes the window by the skin
  // (the region less the skin's lime pixels) and shows it; the pictures go
  // on decoding while it is mapped. Tells the phases to `trace`.
  void show(const ui::Form& form, int scale, const FrameTrace& trace);
  void destroy();

  SDL_Window* sdl() const { return window_; }
  Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0u; }
  // nullptr before create().
  Painter* painter() const { return painter_.get(); }
  void present() { SDL_RenderPresent(renderer_); }

 private:
  void setIcon(int scale);
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
};

}  // namespace platform
