#pragma once
// The mouse cursor over the game window: the arrow, the hand over a control
// that asks for it, or a cursor of the game's own over the whole window; the
// busy cursor over all of them while the game is busy.
#include <SDL.h>

#include "ui/controls.h"
#include "ui/services.h"

namespace platform {

class CursorControl : public ui::CursorService {
 public:
  CursorControl() = default;
  CursorControl(const CursorControl&) = delete;
  CursorControl& operator=(const CursorControl&) = delete;
  ~CursorControl() override;

  // The game's cursor is shown enlarged by whole blocks of this many pixels.
  void setScale(int scale) { scale_ = scale; }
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
  int scale_ = 1;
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
