// Fuzzes the score file's text: line splitting, the integer rule on every
// line, and the join/split round trip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "scores/score_file.h"
#include "ui/error.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkLine(const std::string& line) {
  check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
  const std::optional<std::int32_t> value = scores::tryScoreToInt(line);
  bool threw = false;
  try {
    const std::int32_t converted = scores::scoreToInt(line);
    check(value == converted);
  } catch (const ui::Error& e) {
    threw = true;
    check(std::string(e.what()) == "'" + line + "' is not a valid integer value");
  }
  check(threw == !value.has_value());
  // The decimal form the game writes reads back as the same number.
  if (value) check(scores::tryScoreToInt(std::to_string(*value)) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> lines = scores::splitScoreText(bytes);
  for (const std::string& line : lines) checkLine(line);
  const std::string joined = scores::joinScoreLines(lines);
  check(scores::splitScoreText(joined) == lines);
  check(scores::joinScoreLines(scores::splitScoreText(joined)) == joined);

  // Lines cut at '|' instead: any list of lines without CR, LF or NUL comes
  // back whole from a write and a read.
  std::vector<std::string> pieces;
  bool plain = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '|') {
      pieces.emplace_back(bytes.substr(start, i - start));
      start = i + 1;
    } else if (bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\0') {
      plain = false;
    }
  }
  if (plain) check(scores::splitScoreText(scores::joinScoreLines(pieces)) == pieces);
  return 0;
}
