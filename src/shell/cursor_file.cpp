/*
 * Turns the bytes of a Windows cursor file into RGBA pixels with the top row first. loadCursorFile
 * reads the file under a size cap and passes it to parseCursorFile, which checks the directory,
 * the image header and the computed end of the colour rows before it reads a pixel, because the
 * byte readers check nothing themselves. One pass over the rows then writes the colours, and a
 * second pass over the mask sets the alpha unless the first met usable alpha. Every refusal gives
 * the same nullopt, without a reason.
 */
#include "shell/cursor_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace shell {

namespace {

// Little-endian readers; the caller has checked that the bytes are there.
std::uint32_t u8At(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
std::uint32_t u16At(std::string_view b, std::size_t at) { return u8At(b, at) | (u8At(b, at + 1) << 8); }
std::uint32_t u32At(std::string_view b, std::size_t at) {
  return u16At(b, at) | (u16At(b, at + 2) << 16);
}
std::int32_t i32At(std::string_view b, std::size_t at) { return static_cast<std::int32_t>(u32At(b, at)); }

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;
constexpr std::size_t kInfoHeader = 40;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

}  // namespace

std::optional<ui::CursorImage> parseCursorFile(std::string_view bytes) {
  if (bytes.size() < kDirectoryHeader) return std::nullopt;
  const std::uint32_t reserved = u16At(bytes, 0);
  const std::uint32_t type = u16At(bytes, 2);
  const std::uint32_t count = u16At(bytes, 4);
  if (reserved != 0 || type != 2 || count == 0) return std::nullopt;
  // All the entries must fit although only the first is read. The largest count, 65535, needs 6 +
  // 16 * 65535 = 1048566 bytes, so the sum cannot overflow.
  if (kDirectoryHeader + kDirectoryEntry * count > bytes.size()) return std::nullopt;

  const std::size_t entry = kDirectoryHeader;
  const int hotspotX = static_cast<int>(u16At(bytes, entry + 4));
  const int hotspotY = static_cast<int>(u16At(bytes, entry + 6));
  const std::uint64_t imageSize = u32At(bytes, entry + 8);
  const std::uint64_t imageOffset = u32At(bytes, entry + 12);
  // Both values come from 32-bit fields but are added in 64 bits, so a huge offset cannot wrap
  // round to a small sum and pass.
  if (imageOffset + imageSize > bytes.size()) return std::nullopt;
  const std::string_view image = bytes.substr(static_cast<std::size_t>(imageOffset),
                                              static_cast<std::size_t>(imageSize));

  if (image.size() >= 8 && std::memcmp(image.data(), kPngSignature, 8) == 0) return std::nullopt;
  if (image.size() < kInfoHeader) return std::nullopt;

  const std::uint64_t headerSize = u32At(image, 0);
  const std::int32_t width = i32At(image, 4);
  const std::int32_t doubleHeight = i32At(image, 8);
  const std::uint32_t bitCount = u16At(image, 14);
  const std::uint32_t compression = u32At(image, 16);
  const std::uint32_t colorsUsed = u32At(image, 32);
  if (headerSize < kInfoHeader || headerSize > image.size()) return std::nullopt;
  if (width < 1 || width > kMaxCursorSide) return std::nullopt;
  // The fields are read as signed, so a negative height, which marks a DIB stored top row first,
  // is refused here. The row flip below relies on that.
  if (doubleHeight < 2 || doubleHeight % 2 != 0 || doubleHeight / 2 > kMaxCursorSide) {
    return std::nullopt;
  }
  const std::int32_t height = doubleHeight / 2;
  if (compression != 0) return std::nullopt;
  if (hotspotX >= width || hotspotY >= height) return std::nullopt;

  // The colour table: a palette for 1, 4 and 8 bits; 24 and 32 bits may still
  // carry an (unused) table when colorsUsed says so.
  std::uint64_t colors = 0;
  switch (bitCount) {
    case 1:
    case 4:
    case 8: {
      const std::uint64_t most = std::uint64_t{1} << bitCount;
      // Zero stands for the full table, so 4 bits give 16 colours. A smaller table is accepted,
      // which is why each pixel's index is checked again below.
      colors = colorsUsed == 0 ? most : colorsUsed;
      if (colors > most) return std::nullopt;
      break;
    }
    case 24:
    case 32:
      colors = colorsUsed;
      if (colors > 256) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }

  const std::uint64_t paletteOffset = headerSize;
  const std::uint64_t xorOffset = paletteOffset + colors * 4;
  // Rows are rounded up to whole 32-bit words. At width 17 and 4 bits, 68 bits give (68 + 31) / 32
  // = 3 words, or 12 bytes; the mask row of 17 bits takes 4 bytes.
  const std::uint64_t xorStride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
  const std::uint64_t maskOffset = xorOffset + xorStride * static_cast<std::uint64_t>(height);
  const std::uint64_t maskStride = ((static_cast<std::uint64_t>(width) + 31) / 32) * 4;
  const std::uint64_t maskEnd = maskOffset + maskStride * static_cast<std::uint64_t>(height);
  // The mask starts where the colour rows end, so this one check covers the palette and every
  // colour byte read below.
  if (maskOffset > image.size()) return std::nullopt;
  // A missing mask is only noted here, since whether it is needed depends on the alpha values
  // found in the first pass.
  const bool hasMask = maskEnd <= image.size();

  ui::CursorImage cursor;
  cursor.width = width;
  cursor.height = height;
  cursor.hotspotX = hotspotX;
  cursor.hotspotY = hotspotY;
  cursor.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);

  bool anyAlpha = false;
  for (std::int32_t fileRow = 0; fileRow < height; ++fileRow) {
    const std::size_t row = static_cast<std::size_t>(xorOffset + xorStride * static_cast<std::uint64_t>(fileRow));
    // Rows are stored bottom-up, so file row 0 of a 32-pixel-high image is written to output row
    // 31.
    std::uint8_t* out =
        cursor.rgba.data() + static_cast<std::size_t>(height - 1 - fileRow) * static_cast<std::size_t>(width) * 4;
    for (std::int32_t x = 0; x < width; ++x, out += 4) {
      const auto ux = static_cast<std::size_t>(x);
      if (bitCount <= 8) {
        const std::size_t bitPos = ux * bitCount;
        const std::uint32_t byte = u8At(image, row + bitPos / 8);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and gets
        // shift 4, the high half of byte 1; x = 3 starts at bit 12 and gets shift 0, the low half.
        const std::uint32_t shift = 8 - bitCount - static_cast<std::uint32_t>(bitPos % 8);
        const std::uint32_t index = (byte >> shift) & ((1u << bitCount) - 1);
        if (index >= colors) return std::nullopt;
        const std::size_t entryAt = static_cast<std::size_t>(paletteOffset) + index * 4;
        // Palette entries and direct pixels are stored blue, green, red, so the outer two bytes
        // are swapped on the way to RGBA.
        out[0] = static_cast<std::uint8_t>(u8At(image, entryAt + 2));
        out[1] = static_cast<std::uint8_t>(u8At(image, entryAt + 1));
        out[2] = static_cast<std::uint8_t>(u8At(image, entryAt));
        out[3] = 255;
      } else {
        const std::size_t at = row + ux * (bitCount / 8);
        out[0] = static_cast<std::uint8_t>(u8At(image, at + 2));
        out[1] = static_cast<std::uint8_t>(u8At(image, at + 1));
        out[2] = static_cast<std::uint8_t>(u8At(image, at));
        if (bitCount == 32) {
          out[3] = static_cast<std::uint8_t>(u8At(image, at + 3));
          if (out[3] != 0) anyAlpha = true;
        } else {
          out[3] = 255;
        }
      }
    }
  }
  // When every alpha byte is zero the image would be invisible, so it falls through to the mask,
  // which then sets the alpha of each pixel.
  if (bitCount == 32 && anyAlpha) return cursor;

  if (!hasMask) return std::nullopt;
  for (std::int32_t fileRow = 0; fileRow < height; ++fileRow) {
    const std::size_t row = static_cast<std::size_t>(maskOffset + maskStride * static_cast<std::uint64_t>(fileRow));
    std::uint8_t* out =
        cursor.rgba.data() + static_cast<std::size_t>(height - 1 - fileRow) * static_cast<std::size_t>(width) * 4;
    for (std::int32_t x = 0; x < width; ++x, out += 4) {
      const auto ux = static_cast<std::size_t>(x);
      const bool masked = ((u8At(image, row + ux / 8) >> (7 - ux % 8)) & 1u) != 0;
      if (!masked) {
        out[3] = 255;
      } else if (out[0] == 0 && out[1] == 0 && out[2] == 0) {
        out[3] = 0;
      } else {
        // A pixel that would invert the screen: shown as opaque black.
        out[0] = out[1] = out[2] = 0;
        out[3] = 255;
      }
    }
  }
  return cursor;
}

std::optional<ui::CursorImage> loadCursorFile(const std::string& path) {
  // O_NONBLOCK lets the open of a FIFO return at once, so that the S_ISREG test can refuse it. The
  // checks use the open descriptor, not the path, and so apply to the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  bool ok = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<std::uint64_t>(st.st_size) <= kMaxCursorFileBytes) {
    // Read to the end, so that a file that grew past the limit since fstat
    // is still refused; the buffer grows with what is read, not to the limit.
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16 * 1024];
    ok = true;
    while (ok) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      if (n == 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
      // Clearing ok ends the loop, so the data exceeds the limit by at most one 16 KiB chunk
      // before the file is refused.
      if (data.size() > kMaxCursorFileBytes) ok = false;
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return parseCursorFile(data);
}

}  // namespace shell
