#pragma once
// The text that typing and the input method hand the edit boxes, as it comes
// out of SDL's and X11's buffers.
#include <SDL.h>

#include <optional>
#include <string>

namespace platform {

// The text of an SDL text-input event: its bytes up to the first NUL, never
// past the end of the event's buffer (SDL ends the text with a NUL; a buffer
// without one is not read beyond).
std::string textInputText(const SDL_TextInputEvent& event);

// The text an X key press typed through the input method: the `n` bytes
// looked up; nothing for none, or for a control character first (those keys
// are the keyboard's own business).
std::optional<std::string> lookedUpText(const char* bytes, int n);

}  // namespace platform
