/*
 * Reads PNG files into surfaces, finds the packed picture that suits a scale, and paints fills and
 * packed pictures into a surface. Both painting functions cut their rectangle to the target's clip
 * rectangle before touching memory, then write whole stretches of a row through fillPixels where
 * the colour is constant. They expect pixels that can be written directly, at four bytes each.
 */
#include "platform/draw/pictures.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace platform {

SDL_Surface* decodePng(const void* data, std::size_t size) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) return nullptr;
  // ARGB8888 is one 32-bit word a pixel: B, G, R, A in memory on little-endian machines.
  png.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
      0, static_cast<int>(png.width), static_cast<int>(png.height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s || !png_image_finish_read(&png, nullptr, s->pixels, s->pitch, nullptr)) {
    // Needed when no surface could be made: finish_read, which would release the read state, has
    // then not run.
    png_image_free(&png);
    if (s) SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

SDL_Surface* loadPictureSurface(const std::string& name) {
  const assets::Asset* a = assets::find(name);
  if (!a) return nullptr;
  return decodePng(a->begin, static_cast<std::size_t>(a->end - a->begin));
}

std::optional<assets::PackedPicture> packedPictureFor(const std::string& name, int scale,
                                                      int& factor) {
  factor = 1;
  constexpr std::string_view kFolder = "pictures/", kPng = ".png";
  std::string_view n(name);
  if (!n.starts_with(kFolder) || !n.ends_with(kPng)) return std::nullopt;
  // The folder ends in a slash and the suffix starts with a dot, so the two cannot overlap and the
  // length cannot go below zero.
  const std::string stem(n.substr(kFolder.size(), n.size() - kFolder.size() - kPng.size()));
  for (int f = std::max(scale, 1); f >= 1; --f) {
    // At scale 4 this tries 4, 2 and 1, skipping 3, so the scale is always a whole multiple of the
    // factor found. A scale below 1 tries only 1.
    if (scale % f != 0) continue;
    const std::string packed =
        (f == 1 ? std::string(kFolder) : "pictures@" + std::to_string(f) + "x/") + stem + ".runs";
    if (const assets::Asset* a = assets::find(packed)) {
      factor = f;
      return assets::PackedPicture::read(a->bytes());
    }
  }
  return std::nullopt;
}

namespace {

// Fills n pixels: through the C library's wide-character fill where a wide
// character is a pixel's size (it stores many at a time), else one by one.
void fillPixels(std::uint32_t* out, std::size_t n, std::uint32_t v) {
  if constexpr (sizeof(wchar_t) == 4) {
    wchar_t c;
    // Copies the bits instead of converting the value, as wchar_t may be signed.
    std::memcpy(&c, &v, 4);
    std::wmemset(reinterpret_cast<wchar_t*>(out), c, n);
  } else {
    std::fill_n(out, n, v);
  }
}

}  // namespace

void fillRect(SDL_Surface* target, const SDL_Rect& r, Uint32 colour) {
  if (!target) return;
  if (!target->pixels || target->format->BytesPerPixel != 4) {
    SDL_FillRect(target, &r, colour);
    return;
  }
  SDL_Rect c;
  // SDL keeps the clip rectangle within the surface, so the rows below stay in bounds; an empty
  // overlap draws nothing.
  if (!SDL_IntersectRect(&r, &target->clip_rect, &c)) return;
  for (int y = c.y; y < c.y + c.h; ++y)
    fillPixels(reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(target->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * target->pitch) +
                   c.x,
               std::size_t(c.w), colour);
}

void drawPacked(const assets::PackedPicture& p, SDL_Surface* target, int x, int y, int grow) {
  if (!target || !target->pixels || target->format->BytesPerPixel != 4 || grow < 1) return;
  SDL_Rect box{x, y, p.width() * grow, p.height() * grow}, c;
  if (!SDL_IntersectRect(&box, &target->clip_rect, &c)) return;
  const SDL_PixelFormat* f = target->format;
  // The runs hold 0xFFRRGGBB: written as they are where the target keeps its
  // colours in those bits (as the X server's and SDL's 32-bit surfaces do).
  const bool asIs = f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu;
  auto colour = [&](std::uint32_t v) {
    return asIs ? v : SDL_MapRGB(f, Uint8(v >> 16), Uint8(v >> 8), Uint8(v));
  };
  const std::uint32_t* pool = p.pool();
  const int right = c.x + c.w;
  for (int ty = c.y; ty < c.y + c.h; ++ty) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(target->pixels) +
                                                 static_cast<std::ptrdiff_t>(ty) * target->pitch);
    int at = x;  // where the run starts in the target
    // Ends at the clip's right edge and not at a count of runs, so a row's lengths must reach that
    // far. With y = 10 and grow = 2, target row 13 reads picture row 1.
    for (const assets::PackedRun* r = p.row((ty - y) / grow); at < right;
         at += r->length * grow, ++r) {
      const int end = at + r->length * grow;
      // A run wholly left of the clip is passed over, but still moves `at` on.
      if (end <= c.x) continue;
      const int a = std::max(at, c.x), b = std::min(end, right);
      if (r->kind == assets::PackedRun::Fill) {
        fillPixels(out + a, std::size_t(b - a), colour(r->value));
      } else if (r->kind == assets::PackedRun::Copy) {
        // A Copy run's value is an index into the pool, where a Fill run's is the colour itself.
        // With at = 10 and grow = 2, target column 13 takes the run's pixel 1. Other kinds write
        // nothing.
        const std::uint32_t* from = pool + r->value;
        if (grow == 1 && asIs)
          std::memcpy(out + a, from + (a - at), std::size_t(b - a) * 4);
        else
          for (int i = a; i < b; ++i) out[i] = colour(from[(i - at) / grow]);
      }
    }
  }
}

}  // namespace platform
