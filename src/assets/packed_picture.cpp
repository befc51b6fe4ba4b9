/*
 * Checks the bytes of a packed picture once, so that its pixels can then be read without further
 * checks. read() points into the caller's bytes instead of copying them and walks the runs of each
 * row before it hands the picture out. pixel() relies on that walk: its loop has no end test of
 * its own.
 */
#include "assets/packed_picture.h"

#include <cstring>

namespace assets {

std::optional<PackedPicture> PackedPicture::read(std::string_view bytes) {
  constexpr std::size_t kWord = 4;
  if (bytes.size() < kPackedHeaderWords * kWord ||
      reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(PackedRun) != 0 ||
      std::memcmp(bytes.data(), kPackedMagic, sizeof kPackedMagic) != 0)
    return std::nullopt;
  const auto* words = reinterpret_cast<const std::uint32_t*>(bytes.data());
  const std::uint32_t width = words[1], height = words[2], flags = words[3], runs = words[4],
                      pool = words[5];
  if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15 || flags > kPackedKeyed ||
      runs > bytes.size() / sizeof(PackedRun) || pool > bytes.size() / kWord)
    return std::nullopt;
  const std::size_t need =
      (kPackedHeaderWords + height) * kWord + runs * sizeof(PackedRun) + std::size_t(pool) * kWord;
  // Bytes left over at the end are refused just as missing ones are.
  if (bytes.size() != need) return std::nullopt;
  PackedPicture p;
  p.width_ = static_cast<int>(width);
  p.height_ = static_cast<int>(height);
  p.keyed_ = flags & kPackedKeyed;
  p.rowStart_ = words + kPackedHeaderWords;
  p.runs_ = reinterpret_cast<const PackedRun*>(p.rowStart_ + height);
  p.pool_ = reinterpret_cast<const std::uint32_t*>(p.runs_ + runs);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint32_t x = 0;
    for (std::uint32_t i = p.rowStart_[y]; x < width; ++i) {
      if (i >= runs) return std::nullopt;
      const PackedRun& r = p.runs_[i];
      // A run of no length would not move x on, and a longer one than the rest of the row would
      // make x pass width.
      if (r.length == 0 || r.length > width - x) return std::nullopt;
      if (r.kind == PackedRun::Copy) {
        // Subtracting avoids a sum that could wrap: with pool 10 and value 8, length 2 passes and
        // 3 fails.
        if (r.value > pool || r.length > pool - r.value) return std::nullopt;
      } else if (r.kind == PackedRun::Skip) {
        if (!p.keyed_) return std::nullopt;
      } else if (r.kind != PackedRun::Fill) {
        return std::nullopt;
      }
      x += r.length;
    }
  }
  return p;
}

std::int64_t PackedPicture::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  // x turns into the place within the run: after a run of 5, x = 7 becomes 2.
  for (const PackedRun* r = row(y);; x -= r->length, ++r) {
    if (x >= r->length) continue;
    switch (r->kind) {
      case PackedRun::Fill:
        return r->value & 0xFFFFFFu;
      case PackedRun::Copy:
        return pool_[r->value + static_cast<std::uint32_t>(x)] & 0xFFFFFFu;
      default:
        return -1;
    }
  }
}

}  // namespace assets
