#pragma once
// Typing into the edit boxes: the game's own deferred input method where SDL
// started without one, else SDL's text input, switched on only while an edit
// box that shows has the focus.
#include <SDL.h>

#include <optional>
#include <string>

#include "platform/window/x11_window_input.h"

namespace platform {

class TextEntry {
 public:
  // Whether SDL's video started without the local input method, which the
  // game then opens itself when first needed.
  void setDeferred(bool deferred) { deferred_ = deferred; }
  // An SDL_SYSWMEVENT: the text an X key press types through the game's own
  // input method while an edit box has the focus.
  std::optional<std::string> typed(const SDL_Event& event);
  // After a batch of events: whether an edit box that shows has the focus
  // in `window`, which opens and focuses the input method or switches SDL's
  // text input on or off.
  void update(SDL_Window* window, bool wantText);

 private:
  bool deferred_ = false;
  bool focused_ = false;  // the deferred input method's focus
  bool sdlOn_ = false;    // SDL's own text input
  DeferredInputMethod im_;
};

}  // namespace platform
