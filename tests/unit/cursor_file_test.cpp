// The cursor file parser on small cursors built here byte by byte.
#include "shell/cursor_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Stores the low 16 bits of v with the low byte first and drops the rest. It overwrites existing
// bytes and does not grow s, so at + 1 must already lie inside the string.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xff);
  s[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
// Writes the low half first, so 0xfffffff0 ends up as the bytes f0 ff ff ff.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, v & 0xffff);
  put16(s, at + 2, v >> 16);
}

// What a cursor to build looks like. Pixels are given top row first; for 1,
// 4 and 8 bits `pixel` returns a palette index, for 24 and 32 bits 0xAARRGGBB.
struct CursorSpec {
  int width = 32;
  int height = 32;
  int bitCount = 32;
  int hotspotX = 0;
  int hotspotY = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  // Written to the header as it stands and not derived from palette.size(), so a test can make the
  // two disagree or leave the count at 0.
  std::uint32_t colorsUsed = 0;
  std::function<std::uint32_t(int, int)> pixel = [](int, int) { return 0u; };
  std::function<bool(int, int)> mask = [](int, int) { return false; };
  // When false the mask rows are left out of the image, but the height field is still written
  // doubled.
  bool withMask = true;
};

// The 6-byte directory header plus its single 16-byte entry: the image starts at byte 22.
constexpr std::size_t kImageOffset = 6 + 16;

// Lays out the directory, a 40-byte image header, the palette, the colour rows and then the mask
// rows. Nothing in the spec is checked, so a test can build a cursor the parser must refuse.
std::string buildCursor(const CursorSpec& c) {
  // Rows are rounded up to whole groups of 32 bits. Five pixels of 24 bits are 120 bits: (120 +
  // 31) / 32 is 4, so the row takes 16 bytes, the last one padding.
  const std::size_t xorStride = ((static_cast<std::size_t>(c.width) * c.bitCount + 31) / 32) * 4;
  const std::size_t maskStride = ((static_cast<std::size_t>(c.width) + 31) / 32) * 4;
  std::string img(40 + c.palette.size() * 4 + xorStride * c.height +
                      (c.withMask ? maskStride * c.height : 0),
                  '\0');
  put32(img, 0, 40);
  put32(img, 4, static_cast<std::uint32_t>(c.width));
  // The header's height counts colour and mask rows together: a cursor 32 high is written as 64.
  put32(img, 8, static_cast<std::uint32_t>(c.height * 2));
  put16(img, 12, 1);
  put16(img, 14, static_cast<std::uint32_t>(c.bitCount));
  put32(img, 32, c.colorsUsed);
  std::size_t at = 40;
  for (std::uint32_t rgb : c.palette) {
    put32(img, at, rgb);  // B, G, R, 0 in file order
    at += 4;
  }
  const std::size_t xorAt = at;
  const std::size_t maskAt = xorAt + xorStride * c.height;
  for (int y = 0; y < c.height; ++y) {
    // Rows are stored bottom row first while the spec counts from the top, so y = 0 lands in the
    // last stored row, and the mask row below follows the same order.
    const std::size_t row = xorAt + xorStride * static_cast<std::size_t>(c.height - 1 - y);
    const std::size_t mrow = maskAt + maskStride * static_cast<std::size_t>(c.height - 1 - y);
    for (int x = 0; x < c.width; ++x) {
      const std::uint32_t v = c.pixel(x, y);
      if (c.bitCount <= 8) {
        const std::size_t bit = static_cast<std::size_t>(x) * c.bitCount;
        // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 gives shift 4
        // and x = 1 gives shift 0; at 1 bit, x = 9 is in byte 1 with shift 6.
        const int shift = 8 - c.bitCount - static_cast<int>(bit % 8);
        // Neighbouring pixels share a byte, so the value is ORed in. That relies on the buffer
        // starting as zeros and on the index fitting in bitCount bits; a larger one would spill
        // into its neighbour.
        img[row + bit / 8] = static_cast<char>(static_cast<unsigned char>(img[row + bit / 8]) | (v << shift));
      } else {
        const std::size_t p = row + static_cast<std::size_t>(x) * (c.bitCount / 8);
        img[p] = static_cast<char>(v & 0xff);
        img[p + 1] = static_cast<char>((v >> 8) & 0xff);
        img[p + 2] = static_cast<char>((v >> 16) & 0xff);
        if (c.bitCount == 32) img[p + 3] = static_cast<char>(v >> 24);
      }
      if (c.withMask && c.mask(x, y)) {
        // The mask is one bit a pixel at every colour depth, high bit first: x = 9 sets 0x40 in
        // byte 1 of its row.
        img[mrow + x / 8] = static_cast<char>(static_cast<unsigned char>(img[mrow + x / 8]) | (0x80 >> (x % 8)));
      }
    }
  }
  std::string file(kImageOffset, '\0');
  put16(file, 2, 2);
  put16(file, 4, 1);
  file[6] = static_cast<char>(c.width & 0xff);
  file[7] = static_cast<char>(c.height & 0xff);
  put16(file, 10, static_cast<std::uint32_t>(c.hotspotX));
  put16(file, 12, static_cast<std::uint32_t>(c.hotspotY));
  // The size covers header, palette and both sets of rows, so it has to change along with the
  // image whenever a test shortens it.
  put32(file, 14, static_cast<std::uint32_t>(img.size()));
  put32(file, 18, kImageOffset);
  return file + img;
}

// Does no range check, so the caller must know that rgba holds width * height * 4 bytes.
Rgba pixelAt(const ui::CursorImage& c, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * c.width + x) * 4;
  return {c.rgba[at], c.rgba[at + 1], c.rgba[at + 2], c.rgba[at + 3]};
}

// A 32 x 32 arrow-like cursor: colour from the position, the lower right
// triangle masked out (black there), hotspot at (3, 5).
CursorSpec arrow32() {
  CursorSpec c;
  c.hotspotX = 3;
  c.hotspotY = 5;
  c.pixel = [](int x, int y) {
    // The top byte is zero for every pixel, so the alpha channel says nothing and opacity has to
    // come from the mask. The largest colour value is 31 * 8 = 248, which still fits in a byte.
    return x + y >= 40 ? 0u : (static_cast<std::uint32_t>(x * 8) << 16) | (static_cast<std::uint32_t>(y * 8) << 8) | 0x40u;
  };
  c.mask = [](int x, int y) { return x + y >= 40; };
  return c;
}

TEST(CursorFile, ThirtyTwoBitWithAndMaskAndHotspot) {
  const auto cursor = shell::parseCursorFile(buildCursor(arrow32()));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->width, 32);
  EXPECT_EQ(cursor->height, 32);
  EXPECT_EQ(cursor->hotspotX, 3);
  EXPECT_EQ(cursor->hotspotY, 5);
  ASSERT_EQ(cursor->rgba.size(), 32u * 32u * 4u);
  // Top row first, left to right, straight RGBA.
  EXPECT_EQ(pixelAt(*cursor, 0, 0), (Rgba{0, 0, 0x40, 255}));
  EXPECT_EQ(pixelAt(*cursor, 2, 30), (Rgba{16, 240, 0x40, 255}));
  EXPECT_EQ(pixelAt(*cursor, 31, 1), (Rgba{248, 8, 0x40, 255}));
  EXPECT_EQ(pixelAt(*cursor, 31, 31)[3], 0);
  // 20 + 20 is exactly 40, the first diagonal that is masked out.
  EXPECT_EQ(pixelAt(*cursor, 20, 20)[3], 0);
}

TEST(CursorFile, ThirtyTwoBitAlphaChannelWinsOverMask) {
  CursorSpec c = arrow32();
  // The right half has colour but zero alpha. The colour is expected back unchanged, neither
  // multiplied by alpha nor cleared.
  c.pixel = [](int x, int) { return x < 16 ? 0x80112233u : 0x00445566u; };
  // Masks out everything: if the mask still counted, the left half could not come back with alpha
  // 0x80.
  c.mask = [](int, int) { return true; };
  for (bool withMask : {true, false}) {
    c.withMask = withMask;
    const auto cursor = shell::parseCursorFile(buildCursor(c));
    ASSERT_TRUE(cursor) << "mask " << withMask;
    EXPECT_EQ(pixelAt(*cursor, 0, 7), (Rgba{0x11, 0x22, 0x33, 0x80}));
    EXPECT_EQ(pixelAt(*cursor, 31, 7), (Rgba{0x44, 0x55, 0x66, 0}));
  }
}

TEST(CursorFile, PalettizedDepthsAndRowPadding) {
  // Widths that end rows inside a byte and need padding to four bytes.
  struct Case {
    int bitCount;
    int width;
  };
  const std::vector<std::uint32_t> palette = {0x000000, 0xffffff, 0xff0000, 0x00ff00, 0x0000ff};
  // The rows hold 10, 12, 40 and 120 bits and are padded to 4, 4, 8 and 16 bytes.
  for (const Case k : {Case{1, 10}, Case{4, 3}, Case{8, 5}, Case{24, 5}}) {
    SCOPED_TRACE("bits " + std::to_string(k.bitCount));
    CursorSpec c;
    c.bitCount = k.bitCount;
    c.width = k.width;
    c.height = 4;
    c.hotspotX = k.width - 1;
    c.hotspotY = 3;
    const std::uint32_t colours = k.bitCount == 1 ? 2 : 5;
    if (k.bitCount <= 8) {
      c.palette.assign(palette.begin(), palette.begin() + colours);
      // With 1 bit the count stays 0 although two palette entries are present, so the parser must
      // take 0 as the full palette of that depth. The other palettized depths name their five
      // entries.
      c.colorsUsed = k.bitCount == 1 ? 0 : colours;
    }
    // Index / colour by position; top-left pixel masked to transparent (it
    // is black), bottom-right masked over white: shown as opaque black.
    const auto index = [colours, &k](int x, int y) {
      // Tested before the formula, which would give another colour here: at 4 bits the corner is
      // (2, 3), and (2 + 6) % 5 is 3, green.
      if (x == k.width - 1 && y == 3) return 1u;  // white
      return static_cast<std::uint32_t>(x + 2 * y) % colours;
    };
    c.pixel = [&](int x, int y) { return k.bitCount <= 8 ? index(x, y) : palette[index(x, y)]; };
    c.mask = [&](int x, int y) { return (x == 0 && y == 0) || (x == k.width - 1 && y == 3); };
    const auto cursor = shell::parseCursorFile(buildCursor(c));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->width, k.width);
    EXPECT_EQ(cursor->height, 4);
    EXPECT_EQ(cursor->hotspotX, k.width - 1);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < k.width; ++x) {
        const std::uint32_t rgb = palette[index(x, y)];
        Rgba want{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb), 255};
        if (x == 0 && y == 0) want[3] = 0;
        if (x == k.width - 1 && y == 3) want = {0, 0, 0, 255};
        EXPECT_EQ(pixelAt(*cursor, x, y), want) << x << "," << y;
      }
    }
  }
}

TEST(CursorFile, EveryTruncationIsRefused) {
  // One cursor without a palette and one with a palette and padded rows, so the cuts fall inside
  // every part of the layout.
  for (const CursorSpec& c : {arrow32(), [] {
         CursorSpec p;
         p.bitCount = 8;
         p.width = 5;
         p.height = 3;
         p.palette = {0, 0xffffff};
         p.colorsUsed = 2;
         return p;
       }()}) {
    const std::string full = buildCursor(c);
    // The whole file has to parse first, or the refusals below would prove nothing about its
    // length.
    ASSERT_TRUE(shell::parseCursorFile(full));
    for (std::size_t n = 0; n < full.size(); ++n) {
      ASSERT_FALSE(shell::parseCursorFile(std::string_view(full).substr(0, n))) << "length " << n;
    }
  }
}

TEST(CursorFile, MalformedFilesAreRefused) {
  const std::string good = buildCursor(arrow32());
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
  };
  // Plain offsets change the directory, those from kImageOffset the image header. Some values sit
  // just past a limit, such as hotspot 32 on a side of 32. Others would wrap in 32-bit sums:
  // 0xfffffff0 plus the image's 4264 bytes gives 4248, which is less than the file's length. The
  // last case also corrects the stored size, so that the missing mask is the reason for refusal
  // and not a size mismatch.
  const Case cases[] = {
      {"icon type 1", [](std::string& s) { put16(s, 2, 1); }},
      {"reserved word set", [](std::string& s) { put16(s, 0, 1); }},
      {"zero count", [](std::string& s) { put16(s, 4, 0); }},
      {"directory longer than the file", [](std::string& s) { put16(s, 4, 0xffff); }},
      {"image offset past the end", [](std::string& s) { put32(s, 18, 0xfffffff0u); }},
      {"image size past the end", [](std::string& s) { put32(s, 14, 0xffffffffu); }},
      {"image too small for its header", [](std::string& s) { put32(s, 14, 39); }},
      {"image too small for its bits", [](std::string& s) { put32(s, 14, 40 + 32 * 32 * 4 - 1); }},
      {"PNG image", [](std::string& s) { s.replace(kImageOffset, 8, "\x89PNG\r\n\x1a\n", 8); }},
      {"header size too small", [](std::string& s) { put32(s, kImageOffset, 12); }},
      {"header size past the image", [](std::string& s) { put32(s, kImageOffset, 0x7fffffff); }},
      {"width 0", [](std::string& s) { put32(s, kImageOffset + 4, 0); }},
      {"width 257", [](std::string& s) { put32(s, kImageOffset + 4, 257); }},
      {"negative width", [](std::string& s) { put32(s, kImageOffset + 4, 0xffffffe0u); }},
      {"odd height", [](std::string& s) { put32(s, kImageOffset + 8, 63); }},
      {"top-down height", [](std::string& s) { put32(s, kImageOffset + 8, 0xffffffc0u); }},
      {"height 514", [](std::string& s) { put32(s, kImageOffset + 8, 514); }},
      {"16 bits", [](std::string& s) { put16(s, kImageOffset + 14, 16); }},
      {"compressed", [](std::string& s) { put32(s, kImageOffset + 16, 1); }},
      {"palette larger than the image", [](std::string& s) { put32(s, kImageOffset + 32, 256); }},
      {"palette over 256 colours", [](std::string& s) { put32(s, kImageOffset + 32, 257); }},
      {"hotspot x outside", [](std::string& s) { put16(s, 10, 32); }},
      {"hotspot y outside", [](std::string& s) { put16(s, 12, 40); }},
      {"no mask and no alpha", [](std::string& s) { s.resize(s.size() - 32 * 4); put32(s, 14, static_cast<std::uint32_t>(s.size() - kImageOffset)); }},
  };
  for (const Case& k : cases) {
    // A fresh copy for each case, so that one change cannot hide behind an earlier one.
    std::string bytes = good;
    k.spoil(bytes);
    EXPECT_FALSE(shell::parseCursorFile(bytes)) << k.what;
  }
}

TEST(CursorFile, PaletteIndexBeyondColoursUsedIsRefused) {
  CursorSpec c;
  c.bitCount = 8;
  c.width = 4;
  c.height = 2;
  c.palette = {0, 0xffffff, 0xff0000};
  c.colorsUsed = 3;
  // Only the last column uses index 5, so every pixel has to be checked and not just the first of
  // a row.
  c.pixel = [](int x, int) { return x == 3 ? 5u : 1u; };
  EXPECT_FALSE(shell::parseCursorFile(buildCursor(c)));
  // Index 2 is the last of three entries. The same cursor now parses, which shows that the index
  // alone caused the refusal.
  c.pixel = [](int, int) { return 2u; };
  EXPECT_TRUE(shell::parseCursorFile(buildCursor(c)));
}

TEST(CursorFile, LargestSideIs256) {
  CursorSpec c;
  c.width = 256;
  c.height = 256;
  c.bitCount = 1;
  c.palette = {0, 0xffffff};
  c.hotspotX = 255;
  c.hotspotY = 255;
  const std::string bytes = buildCursor(c);
  ASSERT_EQ(static_cast<unsigned char>(bytes[6]), 0);  // the directory writes 256 as 0
  const auto cursor = shell::parseCursorFile(bytes);
  ASSERT_TRUE(cursor);
  // The directory's size bytes are 0 here, so 256 can only come from the image header.
  EXPECT_EQ(cursor->width, 256);
  EXPECT_EQ(cursor->height, 256);
}

TEST(CursorFile, LoadReadsOnlySmallRegularFiles) {
  // The process id in the name keeps test runs at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tiberlund-cursor-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [](const std::filesystem::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // anything loads the file.
    std::ofstream(p, std::ios::binary) << bytes;
  };
  const std::string good = buildCursor(arrow32());
  write(dir / "cursor.cur", good);
  // A valid cursor followed by as many zeros as the limit allows in total, so the file is over the
  // limit whatever its value.
  write(dir / "big.cur", good + std::string(shell::kMaxCursorFileBytes, '\0'));

  const auto cursor = shell::loadCursorFile((dir / "cursor.cur").string());
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->hotspotY, 5);
  EXPECT_FALSE(shell::loadCursorFile((dir / "missing.cur").string()));
  EXPECT_FALSE(shell::loadCursorFile(dir.string()));
  EXPECT_FALSE(shell::loadCursorFile((dir / "big.cur").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
