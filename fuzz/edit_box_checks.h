#pragma once
// What every edit box must hold after any input, for the fuzz targets that
// type and paste into them: valid UTF-8 without control characters, within
// its length, with the caret and the selection's anchor on character
// boundaries inside the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/controls.h"

namespace fuzz_checks {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// The length of the valid UTF-8 sequence at i (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0.
inline std::size_t validAt(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n = c < 0x80                 ? 1
                  : c >= 0xC2 && c <= 0xDF ? 2
                  : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4
                                           : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((b(k) & 0xC0) != 0x80) return 0;
  if (c == 0xE0 && b(1) < 0xA0) return 0;
  if (c == 0xED && b(1) >= 0xA0) return 0;
  if (c == 0xF0 && b(1) < 0x90) return 0;
  if (c == 0xF4 && b(1) >= 0x90) return 0;
  return n;
}

inline bool boundary(std::string_view s, std::size_t i) {
  return i == s.size() || (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80);
}

inline std::size_t codePoints(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
  return n;
}

inline void checkBox(const ui::EditBox& e, std::size_t lengthBefore) {
  const std::string& t = e.text();
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t n = validAt(t, i);
    check(n != 0);
    const unsigned char c = static_cast<unsigned char>(t[i]);
    check(!(n == 1 && (c < 0x20 || c == 0x7F)));                                   // C0, DEL
    check(!(n == 2 && c == 0xC2 && static_cast<unsigned char>(t[i + 1]) < 0xA0));  // C1
    i += n;
  }
  check(e.caret() <= t.size() && e.anchor() <= t.size());
  check(boundary(t, e.caret()) && boundary(t, e.anchor()));
  // Typing never makes the text longer than the box takes.
  const std::size_t length = codePoints(t);
  check(length <= lengthBefore || length <= e.maxLength);
}

// Reads the script: the fuzz input, a byte or a piece at a time.
struct Script {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  bool done() const { return at >= size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string_view piece(std::size_t most) {
    const std::size_t n = std::min<std::size_t>(byte() % (most + 1), size - std::min(at, size));
    std::string_view s(reinterpret_cast<const char*>(data) + at, n);
    at += n;
    return s;
  }
};

}  // namespace fuzz_checks
