#pragma once
// Small helpers for UTF-8 text in edit boxes.
#include <cstddef>
#include <string>
#include <string_view>

namespace ui::utf8 {

// Number of code points (a stray byte counts as one).
std::size_t length(std::string_view text);
// Byte index of the code point before / after `index`, staying within the text.
std::size_t previous(std::string_view text, std::size_t index);
std::size_t next(std::string_view text, std::size_t index);
// The text with the letters A to Z in lower case (names compare this way).
std::string lowerAscii(std::string_view text);
// Replaces every invalid byte sequence and every control character by nothing.
std::string sanitize(std::string_view text);

}  // namespace ui::utf8
