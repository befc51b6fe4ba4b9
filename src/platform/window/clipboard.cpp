#include "platform/window/clipboard.h"

#include <SDL.h>

namespace platform {

std::string SdlClipboard::text(Which which) {
  // Asks the selection's owner, which may take a moment (SDL waits at most
  // about a second for an answer).
  char* got = which == Which::Primary ? SDL_GetPrimarySelectionText() : SDL_GetClipboardText();
  std::string out = got ? got : "";
  SDL_free(got);
  return out;
}

void SdlClipboard::setText(Which which, const std::string& text) {
  if (which == Which::Primary)
    SDL_SetPrimarySelectionText(text.c_str());
  else
    SDL_SetClipboardText(text.c_str());
}

}  // namespace platform
