/*
 * Steps through UTF-8 text by byte index, lower-cases ASCII letters and strips invalid bytes and
 * control characters. One validator decides how many bytes form a code point; stepping forward,
 * counting and stripping rest on it, while stepping back only looks at continuation bits. No state
 * is kept between calls.
 */
#include "ui/utf8.h"

namespace ui::utf8 {

namespace {
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid sequence starting at i, or 0 when it is invalid.
std::size_t sequence(std::string_view t, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(t[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // Must precede the reads of t[i + k] below: a sequence cut off by the end of the text is
  // invalid.
  if (n == 0 || i + n > t.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if (!continuation(static_cast<unsigned char>(t[i + k]))) return 0;
  if (n == 2 && c < 0xC2) return 0;  // overlong
  if (n == 3) {
    unsigned char c1 = static_cast<unsigned char>(t[i + 1]);
    // E0 below A0 is overlong; ED from A0 up encodes the surrogates D800 to DFFF.
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return 0;
  }
  if (n == 4) {
    unsigned char c1 = static_cast<unsigned char>(t[i + 1]);
    // F0 below 90 is overlong; anything above F4 8F lies past U+10FFFF.
    if ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90)) return 0;
  }
  return n;
}
}  // namespace

std::size_t length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i = next(text, i)) ++n;
  return n;
}

std::size_t previous(std::string_view text, std::size_t index) {
  if (index == 0) return 0;
  if (index > text.size()) index = text.size();
  std::size_t i = index - 1;
  while (i > 0 && continuation(static_cast<unsigned char>(text[i])) && index - i < 4) --i;
  return i;
}

std::size_t next(std::string_view text, std::size_t index) {
  if (index >= text.size()) return text.size();
  std::size_t n = sequence(text, index);
  // An invalid byte still advances by one, so loops over broken text end.
  return index + (n ? n : 1);
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string sanitize(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = sequence(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool control = n == 1 && (c < 0x20 || c == 0x7F);
    // C2 80 to C2 9F encode the control characters U+0080 to U+009F.
    bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (!control && !c1) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace ui::utf8
