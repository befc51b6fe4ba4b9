#include "platform/draw/key_ring.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace platform {

namespace {

struct Band {
  float from, to;  // distance inward from the outer edge, in pixels
  float r, g, b, a;
};
// Two tones between dark edges, so that the ring shows on every control and
// every ground, the orange ones too (MENU, the save-score button, the send
// caption): an orange band, the orange of the move-back arrow's rim, and a
// white line on its inner side.
constexpr Band kBands[] = {
    {0.0f, 1.0f, 0.0f, 35.0f, 70.0f, 0.9f},
    {1.0f, 4.0f, 255.0f, 154.0f, 46.0f, 1.0f},
    {4.0f, 5.4f, 255.0f, 255.0f, 255.0f, 1.0f},
    {5.4f, 6.0f, 0.0f, 35.0f, 70.0f, 0.8f},
};
constexpr int kSamples = 4;  // per pixel and axis

}  // namespace

std::vector<std::uint32_t> ringPixels(int w, int h, int scale, int corner) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h), 0);
  if (w <= 0 || h <= 0) return out;
  // The outer edge: points at distance `radius` from the box of the corners'
  // centres (for a rounded bar, the segment between the two end centres).
  const float half = std::min(w, h) / 2.0f;
  const float radius = corner < 0 ? half : std::min(static_cast<float>(corner), half);
  const float ax = radius, bx = w - radius, ay = radius, by = h - radius;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int hits[std::size(kBands)] = {};  // samples in each band
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float px = x + (sx + 0.5f) / kSamples, py = y + (sy + 0.5f) / kSamples;
          const float cx = std::clamp(px, ax, bx), cy = std::clamp(py, ay, by);
          float inward = radius - std::hypot(px - cx, py - cy);
          // Inside the box of the corners' centres (none for a rounded bar):
          // as far again as that box's nearest edge.
          if (cx == px && cy == py) inward += std::min({px - ax, bx - px, py - ay, by - py});
          for (std::size_t i = 0; i < std::size(kBands); ++i)
            if (inward >= kBands[i].from * scale && inward < kBands[i].to * scale) ++hits[i];
        }
      }
      float r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
      for (std::size_t i = 0; i < std::size(kBands); ++i) {
        const Band& band = kBands[i];
        r += hits[i] * band.r * band.a;
        g += hits[i] * band.g * band.a;
        b += hits[i] * band.b * band.a;
        a += hits[i] * band.a;
      }
      if (a <= 0) continue;
      constexpr float n = kSamples * kSamples;
      auto channel = [](float v) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
      };
      out[static_cast<std::size_t>(y) * w + x] = channel(a / n * 255.0f) << 24 |
                                                 channel(r / a) << 16 | channel(g / a) << 8 |
                                                 channel(b / a);
    }
  }
  return out;
}

KeyRingPainter::~KeyRingPainter() {
  for (auto& [size, s] : pictures_)
    if (s) SDL_FreeSurface(s);
}

SDL_Surface* KeyRingPainter::picture(int w, int h, int radius) {
  auto it = pictures_.find({w, h, radius});
  if (it != pictures_.end()) return it->second;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s) {
    std::vector<std::uint32_t> pixels = ringPixels(w, h, scale_, radius);
    for (int y = 0; y < h; ++y)
      std::copy_n(&pixels[static_cast<std::size_t>(y) * w], w,
                  reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch));
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  }
  if (pictures_.size() > 16) {  // a few sizes are ever used
    for (auto& [size, old] : pictures_)
      if (old) SDL_FreeSurface(old);
    pictures_.clear();
  }
  pictures_.emplace(std::tuple{w, h, radius}, s);
  return s;
}

void KeyRingPainter::draw(const ui::Overlay::Ring& ring, SDL_Surface* target, SDL_Point origin) {
  if (!target || ring.width <= 0 || ring.height <= 0 || ring.width > 4096 || ring.height > 4096)
    return;
  SDL_Surface* s = picture(ring.width * scale_, ring.height * scale_,
                           ring.radius < 0 ? -1 : ring.radius * scale_);
  if (!s) return;
  SDL_Rect dst{ring.left * scale_ - origin.x, ring.top * scale_ - origin.y, s->w, s->h};
  SDL_BlitSurface(s, nullptr, target, &dst);
}

}  // namespace platform
