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
std::uint32_t u16At(std::string_view b, std::size_t at) {
  return u8At(b, at) | (u8At(b, at + 1) << 8);
}
std::uint32_t u32At(std::string_view b, std::size_t at) {
  return u16At(b, at) | (u16At(b, at + 2) << 16);
}
std::int32_t i32At(std::string_view b, std::size_t at) {
  return static_cast<std::int32_t>(u32At(b, at));
}

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;
constexpr std::size_t kInfoHeader = 40;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// The first entry of the directory: the hotspot and the bytes of its image.
struct Entry {
  int hotspotX = 0, hotspotY = 0;
  std::string_view image;
};

std::optional<Entry> readDirectory(std::string_view bytes) {
  if (bytes.size() < kDirectoryHeader) return std::nullopt;
  const std::uint32_t reserved = u16At(bytes, 0);
  const std::uint32_t type = u16At(bytes, 2);
  const std::uint32_t count = u16At(bytes, 4);
  if (reserved != 0 || type != 2 || count == 0) return std::nullopt;
  if (kDirectoryHeader + kDirectoryEntry * count > bytes.size()) return std::nullopt;
  const std::size_t entry = kDirectoryHeader;
  const std::uint64_t imageSize = u32At(bytes, entry + 8);
  const std::uint64_t imageOffset = u32At(bytes, entry + 12);
  if (imageOffset + imageSize > bytes.size()) return std::nullopt;
  return Entry{
      static_cast<int>(u16At(bytes, entry + 4)), static_cast<int>(u16At(bytes, entry + 6)),
      bytes.substr(static_cast<std::size_t>(imageOffset), static_cast<std::size_t>(imageSize))};
}

// The image's DIB header, and how many colours its table holds.
struct Header {
  std::uint64_t size = 0;  // where the colour table starts
  std::int32_t width = 0, height = 0;
  std::uint32_t bitCount = 0;
  std::uint64_t colors = 0;
};

// The colour table: a palette for 1, 4 and 8 bits; 24 and 32 bits may still
// carry an (unused) table when colorsUsed says so.
std::optional<std::uint64_t> tableColors(std::uint32_t bitCount, std::uint32_t colorsUsed) {
  switch (bitCount) {
    case 1:
    case 4:
    case 8: {
      const std::uint64_t most = std::uint64_t{1} << bitCount;
      const std::uint64_t colors = colorsUsed == 0 ? most : colorsUsed;
      if (colors > most) return std::nullopt;
      return colors;
    }
    case 24:
    case 32:
      if (colorsUsed > 256) return std::nullopt;
      return colorsUsed;
    default:
      return std::nullopt;
  }
}

std::optional<Header> readHeader(std::string_view image) {
  if (image.size() >= 8 && std::memcmp(image.data(), kPngSignature, 8) == 0) return std::nullopt;
  if (image.size() < kInfoHeader) return std::nullopt;
  Header h;
  h.size = u32At(image, 0);
  h.width = i32At(image, 4);
  const std::int32_t doubleHeight = i32At(image, 8);
  h.bitCount = u16At(image, 14);
  const std::uint32_t compression = u32At(image, 16);
  if (h.size < kInfoHeader || h.size > image.size()) return std::nullopt;
  if (h.width < 1 || h.width > kMaxCursorSide) return std::nullopt;
  if (doubleHeight < 2 || doubleHeight % 2 != 0 || doubleHeight / 2 > kMaxCursorSide) {
    return std::nullopt;
  }
  h.height = doubleHeight / 2;
  if (compression != 0) return std::nullopt;
  const std::optional<std::uint64_t> colors = tableColors(h.bitCount, u32At(image, 32));
  if (!colors) return std::nullopt;
  h.colors = *colors;
  return h;
}

// Where the colour (XOR) bitmap and the AND mask lie in the image, rows
// padded to 4 bytes.
struct Layout {
  std::uint64_t xorOffset = 0, xorStride = 0, maskOffset = 0, maskStride = 0;
  bool hasMask = false;
};

std::optional<Layout> layoutOf(const Header& h, std::size_t imageSize) {
  Layout l;
  const auto width = static_cast<std::uint64_t>(h.width),
             height = static_cast<std::uint64_t>(h.height);
  l.xorOffset = h.size + h.colors * 4;
  l.xorStride = ((width * h.bitCount + 31) / 32) * 4;
  l.maskOffset = l.xorOffset + l.xorStride * height;
  l.maskStride = ((width + 31) / 32) * 4;
  if (l.maskOffset > imageSize) return std::nullopt;
  l.hasMask = l.maskOffset + l.maskStride * height <= imageSize;
  return l;
}

// The first byte of the cursor's row made from the file's row `fileRow`
// (the file's rows go bottom-up).
std::uint8_t* rowOut(ui::CursorImage& c, std::int32_t fileRow) {
  return c.rgba.data() +
         static_cast<std::size_t>(c.height - 1 - fileRow) * static_cast<std::size_t>(c.width) * 4;
}

void putRgb(std::uint8_t* out, std::string_view image, std::size_t bgrAt) {
  out[0] = static_cast<std::uint8_t>(u8At(image, bgrAt + 2));
  out[1] = static_cast<std::uint8_t>(u8At(image, bgrAt + 1));
  out[2] = static_cast<std::uint8_t>(u8At(image, bgrAt));
}

// The colour bitmap into the cursor's pixels; false at a palette index the
// table does not hold. `anyAlpha`: a 32-bit pixel's alpha was not zero.
bool readColors(std::string_view image, const Header& h, const Layout& l, ui::CursorImage& cursor,
                bool& anyAlpha) {
  anyAlpha = false;
  for (std::int32_t fileRow = 0; fileRow < h.height; ++fileRow) {
    const std::size_t row =
        static_cast<std::size_t>(l.xorOffset + l.xorStride * static_cast<std::uint64_t>(fileRow));
    std::uint8_t* out = rowOut(cursor, fileRow);
    for (std::int32_t x = 0; x < h.width; ++x, out += 4) {
      const auto ux = static_cast<std::size_t>(x);
      out[3] = 255;
      if (h.bitCount <= 8) {
        const std::size_t bitPos = ux * h.bitCount;
        const std::uint32_t byte = u8At(image, row + bitPos / 8);
        const std::uint32_t shift = 8 - h.bitCount - static_cast<std::uint32_t>(bitPos % 8);
        const std::uint32_t index = (byte >> shift) & ((1u << h.bitCount) - 1);
        if (index >= h.colors) return false;
        putRgb(out, image, static_cast<std::size_t>(h.size) + index * 4);
        continue;
      }
      const std::size_t at = row + ux * (h.bitCount / 8);
      putRgb(out, image, at);
      if (h.bitCount == 32) {
        out[3] = static_cast<std::uint8_t>(u8At(image, at + 3));
        if (out[3] != 0) anyAlpha = true;
      }
    }
  }
  return true;
}

// The AND mask over the colours: mask 0 opaque, mask 1 over black see-through.
void applyMask(std::string_view image, const Header& h, const Layout& l, ui::CursorImage& cursor) {
  for (std::int32_t fileRow = 0; fileRow < h.height; ++fileRow) {
    const std::size_t row =
        static_cast<std::size_t>(l.maskOffset + l.maskStride * static_cast<std::uint64_t>(fileRow));
    std::uint8_t* out = rowOut(cursor, fileRow);
    for (std::int32_t x = 0; x < h.width; ++x, out += 4) {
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
}

}  // namespace

std::optional<ui::CursorImage> parseCursorFile(std::string_view bytes) {
  const std::optional<Entry> entry = readDirectory(bytes);
  if (!entry) return std::nullopt;
  const Entry& e = *entry;
  const std::string_view image = e.image;
  const std::optional<Header> header = readHeader(image);
  if (!header) return std::nullopt;
  if (e.hotspotX >= header->width || e.hotspotY >= header->height) return std::nullopt;
  const std::optional<Layout> layout = layoutOf(*header, image.size());
  if (!layout) return std::nullopt;

  ui::CursorImage cursor;
  cursor.width = header->width;
  cursor.height = header->height;
  cursor.hotspotX = e.hotspotX;
  cursor.hotspotY = e.hotspotY;
  cursor.rgba.assign(
      static_cast<std::size_t>(cursor.width) * static_cast<std::size_t>(cursor.height) * 4, 0);
  bool anyAlpha = false;
  if (!readColors(image, *header, *layout, cursor, anyAlpha)) return std::nullopt;
  if (header->bitCount == 32 && anyAlpha) return cursor;
  if (!layout->hasMask) return std::nullopt;
  applyMask(image, *header, *layout, cursor);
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
