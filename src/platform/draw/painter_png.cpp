/*
 * Turns a PNG into opaque pixels inside the caller's buffer, in one pass. The header is matched
 * against the expected size first, because every later offset is worked out from width, height and
 * pitch. The IDAT data is then gathered and inflated into the buffer's tail, and the rows are
 * unfiltered from the top down, each leaning on the one before. A failure after inflating has
 * begun can leave the buffer partly overwritten.
 */
#include "platform/draw/painter_png.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

std::uint32_t be32(const unsigned char* p) {
  // The bytes are widened before shifting: as a plain int, a first byte of 0x80 or more shifted by
  // 24 would run into the sign bit.
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct Decompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Decompressor() {
    if (d) libdeflate_free_decompressor(d);
  }
};

// Undoes one row's filter: `cur` holds the filtered bytes, `prev` the row
// above (zeros above the first row), 3 bytes a pixel.
bool unfilter(int filter, unsigned char* cur, const unsigned char* prev, std::size_t n) {
  constexpr std::size_t bpp = 3;
  switch (filter) {
    case 0:
      return true;
    case 1:
      // Works left to right, since each byte adds the already restored byte one pixel back; the
      // first pixel has no left neighbour and stays as it is.
      for (std::size_t i = bpp; i < n; ++i)
        cur[i] = static_cast<unsigned char>(cur[i] + cur[i - bpp]);
      return true;
    case 2:
      for (std::size_t i = 0; i < n; ++i) cur[i] = static_cast<unsigned char>(cur[i] + prev[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < n; ++i) {
        // The sum is an int, so 200 and 100 average to 150 instead of wrapping at 256 first.
        int left = i >= bpp ? cur[i - bpp] : 0;
        cur[i] = static_cast<unsigned char>(cur[i] + ((left + prev[i]) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < n; ++i) {
        int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        // Picks the neighbour nearest to a + b - c, ties going to left, then above. With a = 50, b
        // = 60, c = 52, p is 58 and the distances are 8, 2 and 6, so b is added.
        int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        cur[i] = static_cast<unsigned char>(cur[i] + pred);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

bool decodeRgbPng(const unsigned char* data, std::size_t size, std::uint32_t* pixels, int pitch,
                  int width, int height) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!data || !pixels || width <= 0 || height <= 0 || pitch < 4 * width) return false;
  // 25 bytes is a whole IHDR chunk: length 4, type 4, data 13 and checksum 4.
  if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return false;
  const unsigned char* ihdr = data + 8;
  if (be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return false;
  const unsigned char* h = ihdr + 8;
  if (be32(h) != std::uint32_t(width) || be32(h + 4) != std::uint32_t(height) || h[8] != 8 ||
      h[9] != 2 || h[10] != 0 || h[11] != 0 || h[12] != 0)
    return false;
  // The compressed stream: the IDAT chunks' data, one after the other.
  const unsigned char* single = nullptr;
  std::size_t singleSize = 0;
  std::vector<unsigned char> joined;
  int parts = 0;
  for (std::size_t off = 8; off + 12 <= size;) {
    std::size_t len = be32(data + off);
    // The loop condition keeps size - off - 12 from going below zero, and comparing this way
    // avoids a sum that could overflow.
    if (len > size - off - 12) return false;
    const unsigned char* type = data + off + 4;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      if (parts++ == 0) {
        single = data + off + 8;
        singleSize = len;
      } else {
        // The first chunk is copied only once a second turns up; a file with a single IDAT is
        // inflated straight from `data`.
        if (parts == 2) joined.assign(single, single + singleSize);
        joined.insert(joined.end(), data + off + 8, data + off + 8 + len);
      }
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    } else if (!(type[0] & 0x20) && std::memcmp(type, "IHDR", 4) != 0) {  // a critical chunk this reader does not know (a palette)
      return false;
    }
    off += 12 + len;
  }
  if (parts == 0) return false;
  const unsigned char* z = parts == 1 ? single : joined.data();
  std::size_t zSize = parts == 1 ? singleSize : joined.size();

  const std::size_t w = std::size_t(width), rows = std::size_t(height);
  const std::size_t rowBytes = 3 * w, rawRow = rowBytes + 1, raw = rawRow * rows;
  const std::size_t total = std::size_t(pitch) * rows;  // >= raw, since pitch >= 3w + 1
  auto* base = reinterpret_cast<unsigned char*>(pixels);
  // For 2 x 2 pixels at pitch 8, raw is 14 of 16 bytes, so the stream starts at byte 2; row 0's
  // pixels end at 8, before row 1's raw bytes at 9.
  unsigned char* in = base + (total - raw);
  Decompressor dec;
  std::size_t got = 0;
  // Given `got`, libdeflate reports a short output as success, hence the comparison with raw.
  if (!dec.d || libdeflate_zlib_decompress(dec.d, z, zSize, in, raw, &got) != LIBDEFLATE_SUCCESS ||
      got != raw)
    return false;
  // Row y's pixels end at or before row y + 1's raw bytes begin:
  // y * pitch + 4w <= (y + 1) * pitch <= (total - raw) + (y + 1) * rawRow.
  std::vector<unsigned char> prev(rowBytes, 0), cur(rowBytes);
  for (std::size_t y = 0; y < rows; ++y) {
    const unsigned char* src = in + y * rawRow;
    // Copied out first, because the row's own pixels may overwrite its raw bytes.
    std::memcpy(cur.data(), src + 1, rowBytes);
    if (!unfilter(src[0], cur.data(), prev.data(), rowBytes)) return false;
    auto* out = reinterpret_cast<std::uint32_t*>(base + y * std::size_t(pitch));
    const unsigned char* p = cur.data();
    for (std::size_t x = 0; x < w; ++x, p += 3)
      out[x] = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    prev.swap(cur);
  }
  return true;
}

}  // namespace platform
