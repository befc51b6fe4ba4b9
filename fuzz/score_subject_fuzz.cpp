// Fuzzes the subject of the scores' e-mail: the nickname, the two scores and
// the address (any bytes, as the player types and the score file holds them)
// and the two check boxes go through scoreSubject and into the Subject field.
// Both boxes unchecked make no subject; otherwise the subject holds each
// piece, the field's lines keep within 998 characters, hold no line break
// and no byte the header may not carry, and give the subject back when they
// are unfolded (and, when encoded, decoded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scores/mail_message.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of "=?UTF-8?Q?...?=" words separated by blanks.
std::string decodeWords(std::string_view text) {
  std::string out;
  constexpr std::string_view kStart = "=?UTF-8?Q?", kEnd = "?=";
  while (!text.empty()) {
    if (text[0] == ' ') {
      text.remove_prefix(1);
      continue;
    }
    check(text.substr(0, kStart.size()) == kStart);
    text.remove_prefix(kStart.size());
    const std::size_t end = text.find(kEnd);
    check(end != std::string_view::npos);
    const std::string_view word = text.substr(0, end);
    check(word.size() + kStart.size() + kEnd.size() <= 75);
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] == '_') {
        out += ' ';
      } else if (word[i] == '=') {
        check(i + 2 < word.size());
        const int hi = hexValue(word[i + 1]), lo = hexValue(word[i + 2]);
        check(hi >= 0 && lo >= 0);
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        out += word[i];
      }
    }
    text.remove_prefix(end + kEnd.size());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t boxes = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The pieces, split at the byte 0x01 (which none of the tests' pieces need).
  std::vector<std::string> p;
  for (std::size_t at = 0; p.size() < 4;) {
    const std::size_t end = std::min(rest.find('\x01', at), rest.size());
    p.emplace_back(rest.substr(std::min(at, rest.size()), end - std::min(at, rest.size())));
    at = end + 1;
  }
  const bool cross = (boxes & 1) != 0, triangle = (boxes & 2) != 0;
  const std::optional<std::string> subject =
      scores::scoreSubject(cross, triangle, p[0], p[1], p[2], p[3]);
  check(subject.has_value() == (cross || triangle));
  if (!subject) return 0;
  check(subject->rfind("tiberlund-" + p[0], 0) == 0);
  if (triangle) check(subject->find(p[1]) != std::string::npos);
  if (cross) check(subject->find(p[2]) != std::string::npos);
  check(subject->size() >= p[3].size() &&
        subject->compare(subject->size() - p[3].size(), p[3].size(), p[3]) == 0);

  const std::vector<std::string> lines = scores::subjectFieldLines(*subject);
  check(!lines.empty() && lines[0].rfind("Subject: ", 0) == 0);
  std::string unfolded;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    check(lines[i].size() <= 998);
    for (char c : lines[i]) check(c != '\r' && c != '\n' && c != '\0');
    if (i > 0) check(!lines[i].empty() && lines[i][0] == ' ');
    unfolded += i == 0 ? lines[i].substr(9) : lines[i];
  }
  // A plain subject too long to fold without a blank is encoded as well.
  if (scores::subjectNeedsEncoding(*subject) || unfolded != *subject) {
    for (const std::string& line : lines)
      for (char c : line) check(c >= ' ' && c < 0x7F);
    check(decodeWords(unfolded) == *subject);
  }
  return 0;
}
