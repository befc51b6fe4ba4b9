#include "platform/window/text_entry.h"

namespace platform {

std::optional<std::string> TextEntry::typed(const SDL_Event& event) {
  if (!deferred_) return std::nullopt;
  std::optional<std::string> text = im_.text(event);
  return focused_ ? text : std::nullopt;
}

void TextEntry::update(SDL_Window* window, bool wantText) {
  if (deferred_) {
    if (wantText) im_.open(window);
    im_.settle();
    if (wantText != focused_) im_.focus(wantText);
    focused_ = wantText;
  }
  // SDL's text input serves when the game's own input method does not.
  const bool wantSdlText = wantText && (!deferred_ || im_.unavailable());
  if (wantSdlText == sdlOn_) return;
  sdlOn_ = wantSdlText;
  if (wantSdlText)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

}  // namespace platform
