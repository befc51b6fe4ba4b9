// The build's packer of pictures: reads a PNG file of the artwork and writes
// the picture as the program draws it (see packed_picture.h).
//
//   tiberlund_pack_pictures in.png out.runs
//
// A picture whose bottom-left pixel is pure lime is keyed: its lime pixels
// become Skip runs. Stretches of at least kMinFill pixels of one colour
// become Fill runs, and what lies between them Copy runs from the pool (or
// all of a stretch between see-through pixels one Copy run, where that is
// smaller). Rows alike share their runs, and a stretch of pixels that is in
// the pool already is copied from there.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/packed_picture.h"

namespace {

constexpr int kMinFill = 4;
constexpr std::uint32_t kLime = 0xFF00FF00u;
constexpr int kLongestRun = 0xFFFF;

struct Packer {
  int w = 0, h = 0;
  bool keyed = false;
  std::vector<std::uint32_t> rowStart;
  std::vector<assets::PackedRun> runs;
  std::vector<std::uint32_t> pool;
  std::unordered_map<std::string, std::uint32_t> rowsSeen, stretchesSeen;

  void add(std::uint16_t kind, int length, std::uint32_t value) {
    while (length > 0) {
      const int n = length > kLongestRun ? kLongestRun : length;
      runs.push_back({static_cast<std::uint16_t>(n), kind, value});
      if (kind == assets::PackedRun::Copy) value += static_cast<std::uint32_t>(n);
      length -= n;
    }
  }
  // The pool's place of these pixels, added to it if they are not there yet.
  std::uint32_t pooled(const std::uint32_t* from, int n) {
    std::string key(reinterpret_cast<const char*>(from), std::size_t(n) * 4);
    auto [it, added] =
        stretchesSeen.emplace(std::move(key), static_cast<std::uint32_t>(pool.size()));
    if (added) pool.insert(pool.end(), from, from + n);
    return it->second;
  }
  bool inPool(const std::uint32_t* from, int n) const {
    return stretchesSeen.count(
        std::string(reinterpret_cast<const char*>(from), std::size_t(n) * 4));
  }
  // Pixels none of which is see-through: fills of the long stretches of one
  // colour and copies of what lies between them, or one copy of them all
  // where that takes fewer bytes (small, busy pictures).
  void packOpaque(const std::uint32_t* px, int n) {
    struct Piece {
      bool fill;
      int from, to;
    };
    std::vector<Piece> pieces;
    for (int x = 0; x < n;) {
      int e = x + 1;
      while (e < n && px[e] == px[x]) ++e;
      if (e - x >= kMinFill)
        pieces.push_back({true, x, e});
      else if (!pieces.empty() && !pieces.back().fill)
        pieces.back().to = e;
      else
        pieces.push_back({false, x, e});
      x = e;
    }
    std::size_t split = 0;
    for (const Piece& p : pieces)
      split += sizeof(assets::PackedRun) +
               (p.fill || inPool(px + p.from, p.to - p.from) ? 0 : 4 * std::size_t(p.to - p.from));
    const std::size_t whole = sizeof(assets::PackedRun) + (inPool(px, n) ? 0 : 4 * std::size_t(n));
    if (pieces.size() > 1 && whole < split) {
      add(assets::PackedRun::Copy, n, pooled(px, n));
      return;
    }
    for (const Piece& p : pieces)
      add(p.fill ? assets::PackedRun::Fill : assets::PackedRun::Copy, p.to - p.from,
          p.fill ? px[p.from] : pooled(px + p.from, p.to - p.from));
  }
  void packRow(const std::uint32_t* px) {
    std::string key(reinterpret_cast<const char*>(px), std::size_t(w) * 4);
    auto [it, added] = rowsSeen.emplace(std::move(key), static_cast<std::uint32_t>(runs.size()));
    rowStart.push_back(it->second);
    if (!added) return;
    for (int x = 0; x < w;) {
      const bool skip = keyed && px[x] == kLime;
      int e = x + 1;
      while (e < w && (keyed && px[e] == kLime) == skip) ++e;
      if (skip)
        add(assets::PackedRun::Skip, e - x, 0);
      else
        packOpaque(px + x, e - x);
      x = e;
    }
  }
};

bool readPng(const char* path, std::vector<std::uint32_t>& out, int& w, int& h) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  w = static_cast<int>(png.width);
  h = static_cast<int>(png.height);
  out.resize(std::size_t(w) * h);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = 0xFF000000u | std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 |
             rgb[3 * i + 2];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s in.png out.runs\n", argv[0]);
    return 2;
  }
  std::vector<std::uint32_t> pixels;
  Packer p;
  if (!readPng(argv[1], pixels, p.w, p.h) || p.w <= 0 || p.h <= 0 || p.w > 1 << 15 ||
      p.h > 1 << 15) {
    std::fprintf(stderr, "%s: not a picture this game can draw\n", argv[1]);
    return 1;
  }
  p.keyed = pixels[std::size_t(p.h - 1) * p.w] == kLime;
  for (int y = 0; y < p.h; ++y) p.packRow(&pixels[std::size_t(y) * p.w]);

  std::vector<std::uint32_t> header(assets::kPackedHeaderWords);
  std::memcpy(header.data(), assets::kPackedMagic, 4);
  header[1] = static_cast<std::uint32_t>(p.w);
  header[2] = static_cast<std::uint32_t>(p.h);
  header[3] = p.keyed ? assets::kPackedKeyed : 0;
  header[4] = static_cast<std::uint32_t>(p.runs.size());
  header[5] = static_cast<std::uint32_t>(p.pool.size());
  const std::string tmp = std::string(argv[2]) + ".part";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok =
      f && std::fwrite(header.data(), 4, header.size(), f) == header.size() &&
      std::fwrite(p.rowStart.data(), 4, p.rowStart.size(), f) == p.rowStart.size() &&
      std::fwrite(p.runs.data(), sizeof(assets::PackedRun), p.runs.size(), f) == p.runs.size() &&
      std::fwrite(p.pool.data(), 4, p.pool.size(), f) == p.pool.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "%s: cannot write it\n", argv[2]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
