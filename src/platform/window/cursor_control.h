#pragma once
// The mouse cursor over the game window: the arrow, the hand over a control
// that asks for it, or a cursor of the game's own over the whole window; the
// busy cursor over all of them while the game is busy.
#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/window/wayland_cursor.h"
#include "ui/controls.h"
#include "ui/cursor_image.h"
#include "ui/services.h"

namespace platform {

class CursorControl : public ui::CursorService {
 public:
  CursorControl() = default;
  CursorControl(const CursorControl&) = delete;
  CursorControl& operator=(const CursorControl&) = delete;
  ~CursorControl() override;

  // The game's cursor is shown enlarged by whole blocks of this many pixels
  // (on Wayland: at that buffer scale, once the window is there).
  void setScale(int scale);
  // On Wayland: the cursors given to the compositor at the factor too, over
  // the windows of `window`'s display (nothing when it is no Wayland
  // window). `told` hears what is set, for the trace.
  void useWayland(SDL_Window* window, std::function<void(const std::string&)> told = {});
  // What the compositor told of the pointer, after SDL handled its events:
  // SDL sets its own cursor where the pointer enters a window, ours then again.
  void update();
  // The pointer entered one of the program's windows: SDL has just set its
  // cursor there, ours goes over it.
  void entered();
  void setScreenCursor(const ui::CursorImage* image) override;
  // The desktop's busy cursor (SDL's wait cursor) while busy.
  void setBusy(bool busy) override;
  // Over a control (nullptr: none), while no screen-wide cursor is set.
  void hover(const ui::Control* c);

 private:
  SDL_Cursor* system(bool hand);
  // The cursor to show when not busy.
  SDL_Cursor* wanted();
  void show(SDL_Cursor* c);
  // The cursor on Wayland at the factor, for what show() showed last;
  // where ours is not to be had, SDL's (set again when `sdlAgain`).
  void showOnWayland(bool sdlAgain = true);
  // The game's cursor for SDL, at `scale`.
  SDL_Cursor* makeCustom(int scale) const;
  int scale_ = 1;
  std::optional<ui::CursorImage> image_;  // the game's own, as read
  std::unique_ptr<WaylandCursor> wayland_;
  std::function<void(const std::string&)> told_;
  bool screenWide_ = false;
  bool busy_ = false;
  bool overHand_ = false;  // the last control hovered asks for the hand
  SDL_Cursor* wait_ = nullptr;
  SDL_Cursor* custom_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  SDL_Cursor* hand_ = nullptr;
  SDL_Cursor* current_ = nullptr;
};

}  // namespace platform
