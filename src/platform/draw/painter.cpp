#include "platform/draw/painter.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "assets/assets.h"
#include "platform/draw/painter_png.h"
#include "platform/draw/scale.h"
#include "platform/draw/tip_face.h"
#include "platform/draw/window_note.h"

namespace platform {

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};
constexpr SDL_Color kFace{212, 208, 200, 255};
constexpr SDL_Color kShadow{128, 128, 128, 255};
constexpr SDL_Color kDark{64, 64, 64, 255};
constexpr SDL_Color kHighlight{0, 0, 128, 255};
constexpr int kEditFontPx = ui::EditBox::kFontPx;

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r{};
  if (!SDL_IntersectRect(&a, &b, &r)) return SDL_Rect{0, 0, 0, 0};
  return r;
}

SDL_Color toSdl(ui::Color c) { return SDL_Color{c.r, c.g, c.b, 255}; }

}  // namespace

SDL_Surface* decodePng(const void* data, std::size_t size) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) return nullptr;
  // ARGB8888 is one 32-bit word a pixel: B, G, R, A in memory on little-endian machines.
  png.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
      0, static_cast<int>(png.width), static_cast<int>(png.height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s || !png_image_finish_read(&png, nullptr, s->pixels, s->pitch, nullptr)) {
    png_image_free(&png);
    if (s) SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

const assets::Asset* pictureFor(const std::string& name, int scale, int& factor) {
  factor = 1;
  constexpr std::string_view kFolder = "pictures/";
  if (scale > 1 && std::string_view(name).starts_with(kFolder)) {
    for (int f = scale; f > 1; --f) {
      if (scale % f != 0) continue;
      std::string scaled = "pictures@" + std::to_string(f) + "x/" + name.substr(kFolder.size());
      if (const assets::Asset* a = assets::find(scaled)) {
        factor = f;
        return a;
      }
    }
  }
  return assets::find(name);
}

SDL_Surface* loadPictureSurface(const std::string& name) {
  const assets::Asset* a = assets::find(name);
  if (!a) return nullptr;
  return decodePng(a->begin, static_cast<std::size_t>(a->end - a->begin));
}

namespace {

// One picture on its way into a texture.
struct Decoding {
  const assets::Asset* asset = nullptr;
  int factor = 1;
  png_image png{};
  SDL_Texture* texture = nullptr;
  void* pixels = nullptr;
  int pitch = 0;
  bool ok = false, keyed = false, opaque = false;

  // On the game's thread: reads the size and makes the texture to decode into.
  void begin(SDL_Renderer* renderer, const std::string& name, int scale) {
    asset = pictureFor(name, scale, factor);
    if (!asset) return;
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, asset->begin,
                                          static_cast<std::size_t>(asset->end - asset->begin)))
      return;
    png.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                static_cast<int>(png.width), static_cast<int>(png.height));
    if (texture && SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) pixels = nullptr;
    if (!pixels) png_image_free(&png);
  }
  // On any thread.
  void decode(const std::string& name,
              const std::function<void(const std::string&, const PixelView&)>& decoded) {
    if (!pixels) return;
    if (decodeRgbPng(asset->begin, static_cast<std::size_t>(asset->end - asset->begin),
                     static_cast<Uint32*>(pixels), pitch, static_cast<int>(png.width),
                     static_cast<int>(png.height))) {
      ok = true;
      png_image_free(&png);
    } else {
      ok = png_image_finish_read(&png, nullptr, pixels, pitch, nullptr) != 0;
      if (!ok) {
        png_image_free(&png);
        return;
      }
    }
    PixelView view{static_cast<const Uint32*>(pixels), static_cast<int>(png.width),
                   static_cast<int>(png.height), pitch, factor};
    if (decoded) decoded(name, view);
    keyed = view.usesLimeKey();
    opaque = true;
    for (int y = 0; y < view.h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * pitch);
      for (int x = 0; x < view.w; ++x) {
        // The lime key becomes see-through, as SDL makes a colour key.
        if (keyed && (row[x] & 0x00FFFFFFu) == 0x0000FF00u) row[x] &= 0x00FFFFFFu;
        if ((row[x] >> 24) != 0xFF) opaque = false;
      }
    }
  }
  // On the game's thread again.
  void end() {
    if (!texture) return;
    if (pixels) SDL_UnlockTexture(texture);
    if (!ok) {
      SDL_DestroyTexture(texture);
      texture = nullptr;
      return;
    }
    // A picture with no see-through pixel is copied, not blended.
    SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  }
};

}  // namespace

Painter::Painter(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer_(renderer),
      fonts_(fonts),
      scale_(fonts.scale()),
      keyRing_(renderer, fonts.scale()) {}

Painter::~Painter() {
  pending_.reset();
  for (auto& [n, p] : pictures_)
    if (p.texture) SDL_DestroyTexture(p.texture);
  forgetText();
}

void Painter::forgetText() {
  for (auto& [k, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  texts_.clear();
}

struct Painter::Loading::Work {
  std::vector<std::string> names;
  std::vector<Decoding> items;
  std::vector<char> done;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable doneOne;
  std::function<void(const std::string&, const PixelView&)> decoded;
  std::vector<std::thread> threads;

  void decodeSome() {
    for (std::size_t i; (i = next.fetch_add(1)) < items.size();) {
      items[i].decode(names[i], decoded);
      std::lock_guard<std::mutex> g(lock);
      done[i] = 1;
      doneOne.notify_all();
    }
  }
};

Painter::Loading::Loading(Painter& painter, const std::vector<std::string>& names,
                          std::function<void(const std::string&, const PixelView&)> decoded)
    : painter_(painter), work_(std::make_unique<Work>()) {
  Work& w = *work_;
  for (const std::string& n : names)
    if (!painter.pictures_.count(n) &&
        std::find(w.names.begin(), w.names.end(), n) == w.names.end())
      w.names.push_back(n);
  w.items.resize(w.names.size());
  w.done.assign(w.names.size(), 0);
  w.decoded = std::move(decoded);
  for (std::size_t i = 0; i < w.names.size(); ++i)
    w.items[i].begin(painter.renderer_, w.names[i], painter.scale_);
  unsigned helpers = std::min<unsigned>(3, std::max(1u, std::thread::hardware_concurrency()) - 1);
  helpers = std::min<unsigned>(helpers, static_cast<unsigned>(w.items.size() / 2));
  for (unsigned t = 0; t < helpers; ++t) w.threads.emplace_back([&w] { w.decodeSome(); });
}

void Painter::Loading::wait(const std::string& name) {
  Work& w = *work_;
  auto it = std::find(w.names.begin(), w.names.end(), name);
  if (it == w.names.end()) return;
  std::size_t i = static_cast<std::size_t>(it - w.names.begin());
  std::unique_lock<std::mutex> g(w.lock);
  w.doneOne.wait(g, [&] { return w.done[i] != 0 || w.threads.empty(); });
  if (!w.done[i]) {  // no helpers: decode it here
    g.unlock();
    w.decodeSome();
  }
}

void Painter::Loading::finish() {
  if (!work_) return;
  Work& w = *work_;
  w.decodeSome();
  for (auto& t : w.threads) t.join();
  for (std::size_t i = 0; i < w.items.size(); ++i) {
    Decoding& d = w.items[i];
    d.end();
    Picture p;
    if (d.texture) {
      p.texture = d.texture;
      p.w = static_cast<int>(d.png.width);
      p.h = static_cast<int>(d.png.height);
      p.factor = d.factor;
    }
    painter_.pictures_.emplace(w.names[i], p);
  }
  work_.reset();
}

Painter::Loading::~Loading() { finish(); }

void Painter::load(const std::vector<std::string>& names,
                   const std::function<void(const std::string&, const PixelView&)>& decoded) {
  Loading(*this, names, decoded).finish();
}

void Painter::addPicture(const std::string& name, SDL_Surface* atFactor) {
  Picture p;
  p.texture = atFactor ? SDL_CreateTextureFromSurface(renderer_, atFactor) : nullptr;
  if (p.texture) {
    SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
    p.w = atFactor->w;
    p.h = atFactor->h;
    p.factor = scale_;
  }
  auto [it, added] = pictures_.emplace(name, p);
  if (!added) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    it->second = p;
  }
}

const Painter::Picture& Painter::picture(const std::string& name) {
  auto it = pictures_.find(name);
  if (it != pictures_.end()) return it->second;
  load({name});
  return pictures_.at(name);
}

const Painter::Text& Painter::rendered(const std::string& font, int px, bool bold,
                                       std::string_view s, SDL_Color c) {
  s = drawablePrefix(s);
  std::string key = font;
  key += '\x1f';
  key += std::to_string(px);
  key += bold ? 'b' : 'r';
  key += static_cast<char>(c.r);
  key += static_cast<char>(c.g);
  key += static_cast<char>(c.b);
  key += '\x1f';
  key += s;
  auto it = texts_.find(key);
  if (it != texts_.end()) return it->second;
  if (texts_.size() > 256) forgetText();
  Text t;
  if (TTF_Font* f = fonts_.font(font, px, bold)) {
    std::string str(s);
    if (SDL_Surface* surf = TTF_RenderUTF8_Blended(f, str.c_str(), c)) {
      t.texture = SDL_CreateTextureFromSurface(renderer_, surf);
      t.w = surf->w;
      t.h = surf->h;
      SDL_FreeSurface(surf);
    }
  }
  return texts_.emplace(std::move(key), t).first->second;
}

int Painter::deviceText(const std::string& font, int devicePx, bool bold, std::string_view s, int x,
                        int y, SDL_Color color) {
  if (s.empty()) return 0;
  const Text& t = rendered(font, devicePx, bold, s, color);
  if (!t.texture) return 0;
  SDL_Rect dst{x, y, t.w, t.h};
  SDL_RenderCopy(renderer_, t.texture, nullptr, &dst);
  return t.w;
}

int Painter::text(const std::string& font, int px, bool bold, std::string_view s, int x, int y,
                  SDL_Color color) {
  return ceilToWindowPixels(deviceText(font, px * scale_, bold, s, x * scale_, y * scale_, color),
                            scale_);
}

void Painter::deviceFill(const SDL_Rect& r, SDL_Color c) {
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
  SDL_RenderFillRect(renderer_, &r);
}

void Painter::fill(const SDL_Rect& r, SDL_Color c) { deviceFill(device(r), c); }

void Painter::line(SDL_Color c, int x1, int y1, int x2, int y2) {
  if (scale_ == 1) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderDrawLine(renderer_, x1, y1, x2, y2);
    return;
  }
  if (y1 == y2 || x1 == x2) {  // one block wide: a rectangle
    fill({std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1}, c);
    return;
  }
  // Each window pixel the line crosses, as SDL draws it at factor 1.
  const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  for (int i = 0; i <= n; ++i) point(c, x1 + (x2 - x1) * i / n, y1 + (y2 - y1) * i / n);
}

void Painter::point(SDL_Color c, int x, int y) {
  if (scale_ == 1) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderDrawPoint(renderer_, x, y);
    return;
  }
  fill({x, y, 1, 1}, c);
}

void Painter::frame(const SDL_Rect& r, SDL_Color c) {
  if (scale_ == 1) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderDrawRect(renderer_, &r);
    return;
  }
  if (r.w <= 0 || r.h <= 0) return;
  line(c, r.x, r.y, r.x + r.w - 1, r.y);
  line(c, r.x, r.y + r.h - 1, r.x + r.w - 1, r.y + r.h - 1);
  line(c, r.x, r.y, r.x, r.y + r.h - 1);
  line(c, r.x + r.w - 1, r.y, r.x + r.w - 1, r.y + r.h - 1);
}

void Painter::sunken(const SDL_Rect& r) {
  int l = r.x, t = r.y, rr = r.x + r.w - 1, b = r.y + r.h - 1;
  line(kShadow, l, t, rr - 1, t);
  line(kShadow, l, t, l, b - 1);
  line(kWhite, l, b, rr, b);
  line(kWhite, rr, t, rr, b);
  line(kDark, l + 1, t + 1, rr - 2, t + 1);
  line(kDark, l + 1, t + 1, l + 1, b - 2);
  line(kFace, l + 1, b - 1, rr - 1, b - 1);
  line(kFace, rr - 1, t + 1, rr - 1, b - 1);
}

void Painter::raised(const SDL_Rect& r) {
  int l = r.x, t = r.y, rr = r.x + r.w - 1, b = r.y + r.h - 1;
  line(kWhite, l, t, rr - 1, t);
  line(kWhite, l, t, l, b - 1);
  line(kDark, l, b, rr, b);
  line(kDark, rr, t, rr, b);
  line(kShadow, l + 1, b - 1, rr - 1, b - 1);
  line(kShadow, rr - 1, t + 1, rr - 1, b - 1);
}

void Painter::dottedRing(const SDL_Rect& r, int inset) {
  const int l = r.x + inset, t = r.y + inset;
  const int rr = r.x + r.w - 1 - inset, b = r.y + r.h - 1 - inset;
  for (int x = l; x <= rr; x += 2) {
    point(kBlack, x, t);
    point(kBlack, x, b);
  }
  for (int y = t; y <= b; y += 2) {
    point(kBlack, l, y);
    point(kBlack, rr, y);
  }
}

void Painter::setClip(const SDL_Rect& r) {
  clip_ = r;
  clipped_ = true;
  const SDL_Rect d = device(r);
  SDL_RenderSetClipRect(renderer_, &d);
}

void Painter::setDeviceClip(const SDL_Rect& r) { SDL_RenderSetClipRect(renderer_, &r); }

void Painter::clearClip() {
  clipped_ = false;
  SDL_RenderSetClipRect(renderer_, nullptr);
}

namespace {

// Whether a later (higher) visible panel among `siblings` covers the whole
// box of siblings[index]: a panel paints all of its box.
bool coveredAt(const std::vector<ui::Control*>& siblings, std::size_t index) {
  const ui::Control& c = *siblings[index];
  for (std::size_t j = index + 1; j < siblings.size(); ++j) {
    const ui::Control& p = *siblings[j];
    if (p.visible() && p.kind() == ui::Kind::Panel && p.left() <= c.left() && p.top() <= c.top() &&
        p.left() + p.width() >= c.left() + c.width() &&
        p.top() + p.height() >= c.top() + c.height())
      return true;
  }
  return false;
}

void collectMissing(const ui::Control& parent, const std::function<bool(const std::string&)>& have,
                    std::vector<std::string>& out, bool covered = false) {
  std::vector<ui::Control*> kids = parent.stacked();
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const ui::Control& c = *kids[i];
    if (!c.visible() || (!covered && coveredAt(kids, i))) continue;
    if (c.kind() == ui::Kind::Image) {
      const std::string& pic = static_cast<const ui::Image&>(c).picture();
      if (!pic.empty() && !have(pic) && std::find(out.begin(), out.end(), pic) == out.end())
        out.push_back(pic);
    }
    collectMissing(c, have, out, covered);
  }
}

}  // namespace

bool Painter::hiddenUnderPanel(const ui::Control& control) {
  for (const ui::Control* c = &control; c && c->parent(); c = c->parent()) {
    std::vector<ui::Control*> kids = c->parent()->stacked();
    auto it = std::find(kids.begin(), kids.end(), c);
    if (it != kids.end() && coveredAt(kids, static_cast<std::size_t>(it - kids.begin())))
      return true;
  }
  return false;
}

void Painter::preload(const ui::Form& form) {
  if (pending_) return;
  std::vector<std::string> names;
  collectMissing(
      form, [this](const std::string& n) { return pictures_.count(n) != 0; }, names, true);
  if (!names.empty()) pending_ = std::make_unique<Loading>(*this, names);
}

void Painter::draw(const ui::Form& form) {
  form_ = &form;
  pending_.reset();  // finishes the pictures decoding since the last frame
  // Pictures shown for the first time decode together, on a few threads.
  std::vector<std::string> missing;
  collectMissing(
      form, [this](const std::string& n) { return pictures_.count(n) != 0; }, missing);
  if (missing.size() > 1) load(missing);
  SDL_Rect all{0, 0, form.width(), form.height()};
  clearClip();
  fill(all, toSdl(form.color()));
  drawTree(form, all);
  clearClip();
  drawOverlay();
  form_ = nullptr;
}

void Painter::drawTree(const ui::Control& parent, const SDL_Rect& clip) {
  std::vector<ui::Control*> kids = parent.stacked();
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const ui::Control* c = kids[i];
    // Nothing of a control under a panel that covers it shows.
    if (!c->visible() || coveredAt(kids, i)) continue;
    SDL_Rect box{c->windowLeft(), c->windowTop(), c->width(), c->height()};
    SDL_Rect inside = intersect(box, clip);
    if (inside.w <= 0 || inside.h <= 0) continue;
    setClip(inside);
    drawControl(*c, box);
    if (!c->children().empty()) drawTree(*c, inside);
  }
}

void Painter::drawControl(const ui::Control& c, const SDL_Rect& box) {
  bool focused = form_ && form_->focused() == &c;
  switch (c.kind()) {
    case ui::Kind::Image: {
      const auto& img = static_cast<const ui::Image&>(c);
      if (img.picture().empty()) return;
      const Picture& p = picture(img.picture());
      if (!p.texture) return;
      // A picture drawn for another factor than the window's (the 2x one at
      // 4) is enlarged by whole blocks.
      const int grow = std::max(1, scale_ / p.factor);
      SDL_Rect dst{(box.x + img.pictureLeft()) * scale_, (box.y + img.pictureTop()) * scale_,
                   p.w * grow, p.h * grow};
      SDL_RenderCopy(renderer_, p.texture, nullptr, &dst);
      return;
    }
    case ui::Kind::Label: {
      const auto& l = static_cast<const ui::Label&>(c);
      int x = box.x * scale_;
      if (l.alignment() == ui::Align::Right && scale_ > 1) {
        // The box is the text's width rounded up to window pixels: the
        // text ends where the box does.
        const int spare =
            box.w * scale_ - fonts_.deviceTextWidth(l.fontName(), l.fontSize() * scale_, l.bold(),
                                                    drawablePrefix(l.caption()));
        if (spare > 0 && spare < scale_) x += spare;
      }
      deviceText(l.fontName(), l.fontSize() * scale_, l.bold(), l.caption(), x, box.y * scale_,
                 toSdl(l.color()));
      return;
    }
    case ui::Kind::Panel: {
      const auto& p = static_cast<const ui::Panel&>(c);
      fill(box, toSdl(p.color()));
      if (p.raised()) raised(box);
      return;
    }
    case ui::Kind::ListBox:
      drawList(static_cast<const ui::ListBox&>(c), box);
      return;
    case ui::Kind::Edit:
      drawEdit(static_cast<const ui::EditBox&>(c), box, focused);
      return;
    case ui::Kind::Check:
      drawCheck(static_cast<const ui::CheckBox&>(c), box, focused);
      return;
    case ui::Kind::Button:
      drawButton(static_cast<const ui::Button&>(c), box, focused, form_ && form_->pushed() == &c);
      return;
    case ui::Kind::Form:
      return;
  }
}

void Painter::drawList(const ui::ListBox& l, const SDL_Rect& box) {
  fill(box, kWhite);
  sunken(box);
  int y = box.y + 2;
  for (const std::string& line : l.lines) {
    if (y >= box.y + box.h) break;
    text("", kEditFontPx, false, line, box.x + 4, y, kBlack);
    y += std::max(1, l.itemHeight);
  }
}

void Painter::drawEdit(const ui::EditBox& e, const SDL_Rect& box, bool focused) {
  fill(box, kWhite);
  sunken(box);
  SDL_Rect field{box.x + 2, box.y + 2, std::max(0, box.w - 4), std::max(0, box.h - 4)};
  SDL_Rect inner = clipped_ ? intersect(field, clip_) : field;
  if (inner.w <= 0 || inner.h <= 0) return;
  setClip(inner);

  // In device pixels from here: the text at the factor's size, the caret and
  // the selection exactly at its characters' edges.
  const int k = scale_, px = kEditFontPx * k;
  const std::string& s = e.text();
  auto widthTo = [&](std::size_t n) {
    return fonts_.deviceTextWidth("", px, false, std::string_view(s).substr(0, n));
  };
  TTF_Font* f = fonts_.font("", px, false);
  int lineH = f ? TTF_FontHeight(f) : px + 2 * k;
  int ty = box.y * k + (box.h * k - lineH) / 2;
  // How far the text scrolls is the form's business, in window pixels.
  int scroll = e.scrollFor(
      fonts_.textWidth("", kEditFontPx, false, std::string_view(s).substr(0, e.caret())), focused);
  int tx = (field.x + ui::EditBox::kTextLeft - scroll) * k;
  int caretX = widthTo(e.caret());
  deviceText("", px, false, s, tx, ty, kBlack);
  if (focused && e.hasSelection()) {
    std::size_t a = std::min(e.caret(), e.anchor()), b = std::max(e.caret(), e.anchor());
    int xa = widthTo(a), xb = widthTo(b);
    SDL_Rect sel{tx + xa, ty, xb - xa, lineH};
    deviceFill(sel, kHighlight);
    SDL_Rect selClip = intersect(sel, device(inner));
    if (selClip.w > 0) {
      setDeviceClip(selClip);
      deviceText("", px, false, s, tx, ty, kWhite);
      setClip(inner);
    }
  }
  if (focused) deviceFill({tx + caretX, ty, k, lineH}, kBlack);
}

void Painter::drawCheck(const ui::CheckBox& c, const SDL_Rect& box, bool focused) {
  fill(box, kWhite);
  sunken(box);
  if (c.checked()) {
    // A tick of 7 x 7 pixels in the middle of the field, 3 pixels thick.
    int cx = box.x + (box.w - 7) / 2, cy = box.y + (box.h - 7) / 2;
    for (int d = 0; d < 3; ++d) {
      line(kBlack, cx, cy + 2 + d, cx + 2, cy + 4 + d);
      line(kBlack, cx + 2, cy + 4 + d, cx + 6, cy + d);
    }
  }
  if (focused) dottedRing(box, 2);  // just inside the bevel
}

void Painter::drawButton(const ui::Button& b, const SDL_Rect& box, bool focused, bool pushed) {
  SDL_Rect face = box;
  if (b.isDefault()) {
    frame(box, kBlack);
    face = {box.x + 1, box.y + 1, box.w - 2, box.h - 2};
  }
  fill(face, kFace);
  if (pushed)
    frame(face, kShadow);
  else
    raised(face);
  // The caption centred, one pixel down and right while pushed in.
  constexpr int px = ui::Button::kFontPx;
  const int shift = pushed ? 1 : 0;
  const int w = fonts_.textWidth("", px, false, b.caption());
  const int h = fonts_.lineSkip("", px, false);
  text("", px, false, b.caption(), box.x + (box.w - w) / 2 + shift, box.y + (box.h - h) / 2 + shift,
       kBlack);
  if (focused) dottedRing(face, 3);
}

void Painter::drawOverlay() {
  if (dragged_)
    drawControl(*dragged_, {draggedAt_.x, draggedAt_.y, dragged_->width(), dragged_->height()});
  if (ring_.shows()) keyRing_.draw(ring_);
  if (!note_.empty()) drawTooltipFace(*this, noteBox(fonts_, note_), note_);
}

}  // namespace platform
