#pragma once
// A picture as the program draws it: each row is a list of runs, and a run
// either leaves what lies under it alone (the lime key of a keyed picture),
// fills with one colour, or copies pixels from a pool the rows share. The
// build makes one from each PNG file of the artwork (pack_pictures.cpp), so
// drawing a picture needs no decoding, and the runs of a picture take a
// tenth of its decoded size or less: long stretches of one colour are one
// run, and rows and stretches of pixels that repeat are kept once.
//
// The bytes, all 32-bit words in the machine's own order (the build makes
// them for the machine it builds for; 16-bit halves in a run):
//   "TPK1", width, height, flags (1: keyed), run count, pool size (pixels),
//   for each row the index of its first run (rows alike share their runs),
//   the runs (PackedRun, 8 bytes each),
//   the pool, 0xFFRRGGBB a pixel.
#include <cstdint>
#include <optional>
#include <string_view>

namespace assets {

struct PackedRun {
  enum Kind : std::uint16_t { Skip = 0, Fill = 1, Copy = 2 };
  std::uint16_t length;  // pixels, at least 1
  std::uint16_t kind;
  std::uint32_t value;  // Fill: the colour, 0xFFRRGGBB; Copy: the first pixel's place in the pool
};
static_assert(sizeof(PackedRun) == 8);

inline constexpr char kPackedMagic[4] = {'T', 'P', 'K', '1'};
inline constexpr std::uint32_t kPackedKeyed = 1;
inline constexpr std::size_t kPackedHeaderWords = 6;

class PackedPicture {
 public:
  // The picture in these bytes, checked whole: every row's runs cover its
  // width exactly and copy only from the pool. nullopt for bytes of any
  // other kind or damaged ones. The bytes must stay, 4-byte aligned.
  static std::optional<PackedPicture> read(std::string_view bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  // Whether its lime pixels are see-through: they are the Skip runs.
  bool keyed() const { return keyed_; }
  // The runs of row y (0 <= y < height): their lengths add up to the width.
  const PackedRun* row(int y) const { return runs_ + rowStart_[y]; }
  const std::uint32_t* pool() const { return pool_; }
  // The pixel at (x, y) as 0xRRGGBB, or -1 where the picture is see-through.
  std::int64_t pixel(int x, int y) const;

 private:
  int width_ = 0, height_ = 0;
  bool keyed_ = false;
  const std::uint32_t* rowStart_ = nullptr;
  const PackedRun* runs_ = nullptr;
  const std::uint32_t* pool_ = nullptr;
};

}  // namespace assets
