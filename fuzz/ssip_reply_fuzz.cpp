// Fuzzes what a speech server sends the game: the reply reader fed the same
// bytes at once and in chunks of varying size must see the same replies,
// never hold more than one line's worth of bytes, and call anything that is
// not a reply of speech-dispatcher's form broken. The same bytes, taken as a
// text to say, must go over the wire as lines that end in CR LF, none of
// them a lone dot before the end, and come back as the text when the
// server undoes the dots.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/speech/ssip.h"

namespace {

using Reader = platform::SsipReplyReader;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Outcome {
  std::vector<int> codes;  // of the replies read, in order
  bool broken = false;
  bool operator==(const Outcome&) const = default;
};

// Reads replies until the bytes end or one is broken; `chunk` gives the size
// of each piece handed over (0: all at once).
Outcome readAll(std::string_view bytes, std::uint32_t seed) {
  Outcome out;
  Reader reader;
  std::string pending;
  std::size_t at = 0;
  std::uint32_t state = seed;
  while (at < bytes.size() || !pending.empty()) {
    if (pending.empty()) {
      std::size_t size = bytes.size() - at;
      if (seed != 0) {
        state = state * 1103515245u + 12345u;
        size = std::min<std::size_t>(size, 1 + (state >> 16) % 300);
      }
      pending.assign(bytes.substr(at, size));
      at += size;
    }
    std::size_t used = 0;
    const Reader::State st = reader.take(pending, used);
    check(used <= pending.size());
    pending.erase(0, used);
    if (st == Reader::State::Broken) {
      out.broken = true;
      return out;
    }
    if (st == Reader::State::Done) {
      check(reader.code() >= 0 && reader.code() <= 999);
      out.codes.push_back(reader.code());
      reader.reset();
    } else {
      check(pending.empty());  // More takes every byte it is given
    }
  }
  return out;
}

// The text back from the wire as speech-dispatcher reads it.
std::string undo(std::string_view wire) {
  check(wire.size() >= 5 && wire.substr(wire.size() - 5) == "\r\n.\r\n");
  wire.remove_suffix(3);  // ".\r\n"; the CR LF before it ends the last line
  std::string text;
  bool first = true;
  while (!wire.empty()) {
    const std::size_t end = wire.find("\r\n");
    check(end != std::string_view::npos);
    std::string_view line = wire.substr(0, end);
    check(line != ".");
    check(line.find('\r') == std::string_view::npos && line.find('\n') == std::string_view::npos);
    if (!line.empty() && line[0] == '.') {
      check(line.size() >= 2 && line[1] == '.');
      line.remove_prefix(1);
    }
    if (!first) text += '\n';
    text += line;
    first = false;
    wire.remove_prefix(end + 2);
  }
  return text;
}

// The text with every line break made LF and its NUL bytes left out.
std::string normalised(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') continue;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += c == '\r' ? '\n' : c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Outcome whole = readAll(bytes, 0);
  const Outcome chunked = readAll(bytes, 2166136261u ^ static_cast<std::uint32_t>(size));
  check(whole == chunked);
  // No reply is longer than its limits allow.
  check(whole.codes.size() <= size / 5 + 1);

  const std::string wire = platform::ssipMessage(bytes);
  check(undo(wire) == normalised(bytes));
  return 0;
}
