// Score lines as the labels show them: UTF-8 as it is, anything else read as
// Windows-1250.
#include "scores/score_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

TEST(ScoreText, TellsUtf8FromOtherBytes) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"1650", true},
      {"Řehoř", true},
      {"\xE2\x82\xAC", true},        // euro sign
      {"\xF0\x9F\x8E\xB2", true},    // a game die, four bytes
      {"\xF4\x8F\xBF\xBF", true},    // U+10FFFF
      {"\xD8" "eho\xF8", false},     // Windows-1250
      {"\xC3", false},               // cut short
      {"\xE2\x82", false},
      {"\x80", false},               // a lone continuation byte
      {"\xC0\xAF", false},           // overlong
      {"\xE0\x80\xAF", false},
      {"\xF0\x80\x80\xAF", false},
      {"\xED\xA0\x80", false},       // a surrogate
      {"\xF4\x90\x80\x80", false},   // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xC3\xA1\xC3", false},       // good, then cut short
      {"\xC3\x28", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scores::isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
  }
}

TEST(ScoreText, ShowsOtherLinesAsWindows1250) {
  EXPECT_EQ(scores::shownScoreLine("1650"), "1650");
  EXPECT_EQ(scores::shownScoreLine("Řehoř"), "Řehoř");  // UTF-8 stays as it is
  EXPECT_EQ(scores::shownScoreLine("\xD8" "eho\xF8"), "Řehoř");
  EXPECT_EQ(scores::shownScoreLine("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2"),
            "Příliš žluťoučký kůň");
  EXPECT_EQ(scores::shownScoreLine("\x81\x83\x88\x90\x98"), "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(scores::shownScoreLine(std::string("a\0b\x01", 4) + "\xFF"), std::string("a\0b\x01", 4) + "˙");
}

TEST(ScoreText, TheTableIsTheCodePagesOwn) {
  // Every byte of the upper half against the system's own converter.
  iconv_t cd = ::iconv_open("UTF-8", "CP1250");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1250 converter here";
  int compared = 0;
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::string ours = scores::windows1250ToUtf8(std::string(1, static_cast<char>(b)));
    if (::iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) {
      EXPECT_EQ(ours, "\uFFFD") << std::hex << b;  // unassigned in the code page
      continue;
    }
    EXPECT_EQ(ours, std::string(out, sizeof out - outLeft)) << std::hex << b;
    ++compared;
  }
  ::iconv_close(cd);
  EXPECT_EQ(compared, 123);  // the code page assigns all but five
}

}  // namespace
