// Wrapping the error box's message into lines.
#include "platform/loop/error_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every byte 10 pixels wide.
int width(std::string_view s) { return 10 * static_cast<int>(s.size()); }

TEST(ErrorBoxText, WrapsAtSpacesCutsLongWordsAndKeepsLineFeeds) {
  struct Case {
    std::string text;
    int maxWidth;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"Component is buisy.", 300, {"Component is buisy."}},
      {"Component is buisy.", 110, {"Component", "is buisy."}},
      {"one two three four", 90, {"one two", "three", "four"}},
      {"abcdefghijklmnop end", 50, {"abcde", "fghij", "klmno", "p end"}},
      {"first\nsecond line", 300, {"first", "second line"}},
      {"", 100, {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::wrapText(c.text, c.maxWidth, width), c.lines) << c.text;
}

TEST(ErrorBoxText, NeverCutsInsideACharacter) {
  // "ščřž" is 8 bytes; at 20 px a line holds 2 bytes, one character.
  auto lines = platform::wrapText("\xc5\xa1\xc4\x8d\xc5\x99\xc5\xbe", 20, width);
  EXPECT_EQ(lines, (std::vector<std::string>{"\xc5\xa1", "\xc4\x8d", "\xc5\x99", "\xc5\xbe"}));
}

}  // namespace
