// Wrapping the error box's message into lines, and the box's form laid out
// for them.
#include "platform/loop/error_box.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/controls.h"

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

std::string withoutSpaces(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// At each factor, with the text measured there: the message's lines lie
// under each other right of the icon and inside the box, a message too long
// for the box ends in an ellipsis, OK is centred at the bottom and focused.
TEST(ErrorBoxForm, HoldsTheWrappedTextRightOfTheIconAndOkCentredAtEachFactor) {
  ASSERT_EQ(TTF_Init(), 0);
  std::string tooLong;
  for (int i = 0; i < 400; ++i) tooLong += "Wort" + std::to_string(i) + " ";
  struct Case {
    std::string text;
    bool wraps, cut;
  };
  const std::vector<Case> cases = {
      {"Damaged.", false, false},
      {"'1650 points, which nobody could ever have reached on this board' is not a valid "
       "integer value.",
       true, false},
      {tooLong, true, true},
  };
  if (!platform::FontLibrary().font("", 11, false)) {
    TTF_Quit();
    GTEST_SKIP() << "no sans-serif font is installed";
  }
  for (int k = 1; k <= 3; ++k) {
    platform::FontLibrary fonts;
    fonts.setScale(k);
    const int lineH = fonts.lineSkip("", 11, false);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "factor " << k << ": " << c.text.substr(0, 20));
      auto form = platform::errorBoxForm(fonts, "tiberlund", c.text);
      const int w = form->width(), h = form->height();
      const auto& icon = form->get<ui::Image>("icon");
      const auto& ok = form->get<ui::Button>("ok");
      EXPECT_GE(w, 220);
      std::string shown;
      int n = 0;
      for (; form->find("line" + std::to_string(n + 1)); ++n) {
        const auto& line = form->get<ui::Label>("line" + std::to_string(n + 1));
        EXPECT_EQ(line.left(), icon.left() + icon.width() + 12);
        EXPECT_EQ(line.width(), fonts.textWidth("", 11, false, line.caption()));
        // (The ellipsis of a cut message comes after the wrapping.)
        if (!(c.cut && n == 15)) {
          EXPECT_LE(line.width(), 360);
        }
        EXPECT_LE(line.left() + line.width(), w - 24);
        EXPECT_GE(line.top(), icon.top());
        EXPECT_LE(line.top() + lineH, ok.top() - 12);
        if (n > 0) {
          const auto& above = form->get<ui::Label>("line" + std::to_string(n));
          EXPECT_EQ(line.top(), above.top() + lineH);
        }
        shown += line.caption();
      }
      EXPECT_EQ(n > 1, c.wraps);
      if (c.cut) {
        EXPECT_EQ(n, 16);
        EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
      } else {
        EXPECT_EQ(withoutSpaces(shown), withoutSpaces(c.text));
      }
      EXPECT_LE(std::abs(2 * ok.left() + ok.width() - w), 1);
      EXPECT_EQ(ok.top() + ok.height(), h - 2 - 12);
      EXPECT_EQ(ok.caption(), "OK");
      EXPECT_TRUE(ok.isDefault());
      EXPECT_EQ(form->focused(), &ok);
      const auto& title = form->get<ui::Label>("title");
      EXPECT_LE(title.left() + title.width(), form->get<ui::Panel>("strip").width());
      EXPECT_EQ(form->caption(), "tiberlund");
    }
  }
  TTF_Quit();
}

}  // namespace
