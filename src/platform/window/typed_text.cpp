/*
 * Copies text out of byte buffers by an explicit length, so neither function depends on a closing
 * NUL.
 */
#include "platform/window/typed_text.h"

#include <cstring>

namespace platform {

std::string textInputText(const SDL_TextInputEvent& event) {
  return std::string(event.text, strnlen(event.text, sizeof event.text));
}

std::optional<std::string> lookedUpText(const char* bytes, int n) {
  if (bytes == nullptr || n <= 0) return std::nullopt;
  std::string s(bytes, static_cast<std::size_t>(n));
  // Unsigned, since a UTF-8 lead byte such as 0xC3 is negative in a signed char and would pass for
  // a control character.
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < ' ' || c == 127) return std::nullopt;
  return s;
}

}  // namespace platform
