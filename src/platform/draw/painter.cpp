/*
 * Paints a form and what floats above it into an SDL surface, and works out which rectangles of
 * the window need painting again. Controls are measured in window pixels, which scale_ turns into
 * device pixels; origin_ lets the target hold just a part of the window. draw() walks the visible
 * tree through forEachShown(), clips to each control and hands its look to the matching draw()
 * overload. markTree() makes the same walk to record marks, which changes() compares with those
 * kept in shown_. Rendered texts and pictures stay cached between draws; forgetText() and
 * addPicture() set everything_, so the next changes() answers with the whole window.
 */
#include "platform/draw/painter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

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

// Gives an all-zero rectangle when the two don't overlap, so callers can test the width and height
// without looking at SDL's return value.
SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r{};
  if (!SDL_IntersectRect(&a, &b, &r)) return SDL_Rect{0, 0, 0, 0};
  return r;
}

bool empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Color toSdl(ui::Color c) { return SDL_Color{c.r, c.g, c.b, 255}; }

// Whether a later (higher) visible panel among `siblings` covers the whole
// box of siblings[index]: a panel paints all of its box.
bool coveredAt(const std::vector<ui::Control*>& siblings, std::size_t index) {
  const ui::Control& c = *siblings[index];
  for (std::size_t j = index + 1; j < siblings.size(); ++j) {
    const ui::Control& p = *siblings[j];
    // Equal edges count as covered: a panel with exactly the same box hides the control.
    if (p.visible() && p.kind() == ui::Kind::Panel && p.left() <= c.left() && p.top() <= c.top() &&
        p.left() + p.width() >= c.left() + c.width() &&
        p.top() + p.height() >= c.top() + c.height())
      return true;
  }
  return false;
}

// Calls visit(control, box, inside) for each control of the tree below
// `parent` that shows inside `clip` (window pixels), in the order they are
// drawn: its box, and the part of it inside its parents' boxes. Nothing of a
// control under a panel that covers it shows. `visit` returns whether to go
// on to the control's children.
template <typename Visit>
void forEachShown(const ui::Control& parent, const SDL_Rect& clip, const Visit& visit) {
  std::vector<ui::Control*> kids = parent.stacked();
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const ui::Control* c = kids[i];
    if (!c->visible() || coveredAt(kids, i)) continue;
    const SDL_Rect box{c->windowLeft(), c->windowTop(), c->width(), c->height()};
    const SDL_Rect inside = intersect(box, clip);
    if (inside.w <= 0 || inside.h <= 0) continue;
    // The parent is visited before its children, so they are painted over it. They get `inside` as
    // their clip, which cuts a deeply nested control by the boxes of all its ancestors.
    if (visit(*c, box, inside) && !c->children().empty()) forEachShown(*c, inside, visit);
  }
}

// The marks of the ring and the note: no control.
const char kRingMark = 'r', kNoteMark = 'n', kDraggedMark = 'd';

using look::put;

// Rectangles merged until none overlaps or touches another, nor lies so near
// that one rectangle round both is hardly larger than the two.
std::vector<SDL_Rect> merged(std::vector<SDL_Rect> rects) {
  std::vector<SDL_Rect> out;
  auto area = [](const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; };
  while (!rects.empty()) {
    SDL_Rect r = rects.back();
    rects.pop_back();
    bool grew = true;
    // A grown rectangle may now reach ones it was already compared with, so the search starts over
    // after each union. It ends because every union takes one rectangle out of `out`.
    while (grew) {
      grew = false;
      for (std::size_t i = 0; i < out.size(); ++i) {
        SDL_Rect u;
        SDL_UnionRect(&r, &out[i], &u);
        // One pixel wider on each side, so that rectangles which merely share an edge count as
        // meeting: x 0 to 9 and x 10 to 19 become one.
        SDL_Rect near{out[i].x - 1, out[i].y - 1, out[i].w + 2, out[i].h + 2};
        // Also joined when the union is at most a quarter larger than both areas together. Two 10
        // x 10 squares side by side with a gap of 2 give 220 * 4 = 880 against 200 * 5 = 1000 and
        // merge; with a gap of 6 it is 1040 against 1000 and they stay apart.
        if (SDL_HasIntersection(&r, &near) || area(u) * 4 <= (area(r) + area(out[i])) * 5) {
          r = u;
          out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
          grew = true;
          break;
        }
      }
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace

// The factor is copied from the font library here, for the painter and its key ring alike, so it
// has to be set in the library beforehand.
Painter::Painter(SDL_Surface* target, FontLibrary& fonts)
    : target_(nullptr), fonts_(fonts), scale_(fonts.scale()), keyRing_(fonts.scale()) {
  setTarget(target);
}

// Frees the cached texts and the copies made by addPicture(). The target is not freed here; it
// stays the caller's.
Painter::~Painter() {
  forgetText();
  for (auto& [name, p] : pictures_)
    if (p.drawn) SDL_FreeSurface(p.drawn);
}

// `origin` is the window's device pixel that lands on the target's pixel (0, 0). area_ is the part
// of the window the target covers, in device pixels; without a target it is empty.
void Painter::setTarget(SDL_Surface* target, SDL_Point origin) {
  target_ = target;
  origin_ = origin;
  area_ = target ? SDL_Rect{origin.x, origin.y, target->w, target->h} : SDL_Rect{0, 0, 0, 0};
}

// Needed when a font name may lead to another face: the cache key holds the name and not the file,
// so old surfaces would go on being used.
void Painter::forgetText() {
  for (auto& [k, t] : texts_)
    if (t) SDL_FreeSurface(t);
  texts_.clear();
  everything_ = true;
}

// Keeps a duplicate, so the caller still owns its own surface. A name given twice replaces the
// earlier picture and frees it. A null surface is recorded too, and picture() then finds that
// entry instead of looking for a packed one.
void Painter::addPicture(const std::string& name, SDL_Surface* atFactor) {
  Picture p;
  p.factor = scale_;
  p.drawn = atFactor ? SDL_DuplicateSurface(atFactor) : nullptr;
  if (p.drawn) SDL_SetSurfaceBlendMode(p.drawn, SDL_BLENDMODE_BLEND);
  auto [it, added] = pictures_.emplace(name, p);
  if (!added) {
    if (it->second.drawn) SDL_FreeSurface(it->second.drawn);
    it->second = p;
  }
  everything_ = true;
}

// Pictures not added by name are looked up among the packed ones at first use. The result is
// stored even when there is none, so the search is not repeated at each draw.
const Painter::Picture& Painter::picture(std::string_view name) {
  auto it = pictures_.find(name);
  if (it != pictures_.end()) return it->second;
  Picture p;
  std::string key(name);
  p.packed = packedPictureFor(key, scale_, p.factor);
  return pictures_.emplace(std::move(key), std::move(p)).first->second;
}

// The cache keeps ownership of the surface returned. A failed rendering is stored as null and not
// tried again until the cache is emptied.
SDL_Surface* Painter::rendered(const std::string& font, int px, bool bold, std::string_view s,
                               SDL_Color c) {
  s = drawablePrefix(s);
  // Everything that changes the pixels goes into the key: font name, size, weight, colour and
  // text. The separators keep the end of a name from running into the size, and the colour from
  // running into the text.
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
  // With 257 texts held, the whole cache is dropped before the next is added. Surfaces handed out
  // earlier die with it, so a result must be blitted before another text is asked for.
  if (texts_.size() > 256) {
    for (auto& [k, t] : texts_)
      if (t) SDL_FreeSurface(t);
    texts_.clear();
  }
  SDL_Surface* surface = nullptr;
  if (TTF_Font* f = fonts_.font(font, px, bold)) {
    std::string str(s);
    surface = TTF_RenderUTF8_Blended(f, str.c_str(), c);
  }
  return texts_.emplace(std::move(key), surface).first->second;
}

int Painter::deviceText(const std::string& font, int devicePx, bool bold, std::string_view s, int x,
                        int y, SDL_Color color) {
  if (s.empty()) return 0;
  SDL_Surface* t = rendered(font, devicePx, bold, s, color);
  if (!t) return 0;
  // SDL writes the clipped rectangle back into dst, so the width returned below comes from the
  // surface: it is the full width even when part of the text is cut off.
  SDL_Rect dst = inTarget({x, y, t->w, t->h});
  if (target_) SDL_BlitSurface(t, nullptr, target_, &dst);
  return t->w;
}

// Takes and returns window pixels. The width is rounded up: 33 device pixels at factor 2 are
// reported as 17.
int Painter::text(const std::string& font, int px, bool bold, std::string_view s, int x, int y,
                  SDL_Color color) {
  return ceilToWindowPixels(deviceText(font, px * scale_, bold, s, x * scale_, y * scale_, color),
                            scale_);
}

// Paints opaque whatever the alpha of `c`.
void Painter::deviceFill(const SDL_Rect& r, SDL_Color c) {
  if (!target_) return;
  fillRect(target_, inTarget(r), SDL_MapRGBA(target_->format, c.r, c.g, c.b, 255));
}

void Painter::fill(const SDL_Rect& r, SDL_Color c) { deviceFill(device(r), c); }

void Painter::line(SDL_Color c, int x1, int y1, int x2, int y2) {
  if (y1 == y2 || x1 == x2) {  // one pixel wide: a rectangle
    // Both end points belong to the line, hence the + 1: from x 3 to x 7 is 5 pixels wide.
    fill({std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1}, c);
    return;
  }
  // Each window pixel the line crosses, as SDL draws a line.
  const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  // Multiplying before dividing keeps the shorter axis moving in whole-number arithmetic. From (0,
  // 2) to (2, 4), n is 2 and the points are (0, 2), (1, 3) and (2, 4). n can't be 0, as straight
  // lines and single points have returned above.
  for (int i = 0; i <= n; ++i) point(c, x1 + (x2 - x1) * i / n, y1 + (y2 - y1) * i / n);
}

// One window pixel, which is a block of scale_ x scale_ device pixels.
void Painter::point(SDL_Color c, int x, int y) { fill({x, y, 1, 1}, c); }

void Painter::frame(const SDL_Rect& r, SDL_Color c) {
  if (r.w <= 0 || r.h <= 0) return;
  line(c, r.x, r.y, r.x + r.w - 1, r.y);
  line(c, r.x, r.y + r.h - 1, r.x + r.w - 1, r.y + r.h - 1);
  line(c, r.x, r.y, r.x, r.y + r.h - 1);
  line(c, r.x + r.w - 1, r.y, r.x + r.w - 1, r.y + r.h - 1);
}

// A bevel two pixels thick, lit from below right. The upper and left lines stop one pixel short,
// leaving the top right and bottom left corners to the light lines. Contents therefore start 2
// pixels inside the box.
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

// Remembers the rectangle in window pixels as well, so that the edit box can cut its text field by
// the clip already in force.
void Painter::setClip(const SDL_Rect& r) {
  clip_ = r;
  clipped_ = true;
  setDeviceClip(device(r));
}

// Cuts to area_ first, so nothing drawn through the clip leaves the part being painted. clip_ is
// left as it was; a caller that narrows the clip here calls setClip() to go back.
void Painter::setDeviceClip(const SDL_Rect& r) {
  if (!target_) return;
  SDL_Rect t = inTarget(intersect(r, area_));
  SDL_SetClipRect(target_, &t);
}

void Painter::clearClip() {
  clipped_ = false;
  setDeviceClip(area_);
}

void Painter::draw(const ui::Form& form) { draw(form, area_); }

// `area` is in device pixels of the window. area_ is narrowed to it for the duration, which makes
// clearClip() and drawTree() keep to that part, and is put back at the end.
void Painter::draw(const ui::Form& form, const SDL_Rect& area) {
  if (!target_) return;
  const SDL_Rect whole = area_;
  area_ = intersect(area, whole);
  if (!empty(area_)) {
    form_ = &form;
    SDL_Rect all{0, 0, form.width(), form.height()};
    clearClip();
    fill(all, toSdl(form.color()));
    drawTree(form, all);
    clearClip();
    drawOverlay();
    form_ = nullptr;
  }
  area_ = whole;
  clearClip();
}

void Painter::drawTree(const ui::Control& parent, const SDL_Rect& clip) {
  forEachShown(parent, clip,
               [&](const ui::Control& c, const SDL_Rect& box, const SDL_Rect& inside) {
                 // A lifted control is left out with its children; drawOverlay() paints it above
                 // the rest.
                 if (lifted(c)) return false;
                 // Nothing of one outside what is drawn now: all of it lies inside its box.
                 SDL_Rect d = device(inside);
                 if (!SDL_HasIntersection(&d, &area_)) return false;
                 setClip(inside);
                 drawControl(c, box);
                 return true;
               });
}

void Painter::drawControl(const ui::Control& c, const SDL_Rect& box) {
  look::withLook(c, form_, [&](const auto& d) { draw(d, box); });
}

void Painter::draw(const look::Image& img, const SDL_Rect& box) {
  if (img.picture.empty()) return;
  const Picture& p = picture(img.picture);
  if (p.drawn) {
    // An added picture is taken to be at the window's factor already, so its size is used as it is
    // and only its position is scaled.
    SDL_Rect at = inTarget({(box.x + img.pictureLeft) * scale_, (box.y + img.pictureTop) * scale_,
                            p.drawn->w, p.drawn->h});
    SDL_BlitSurface(p.drawn, nullptr, target_, &at);
    return;
  }
  if (!p.packed) return;
  // A picture drawn for another factor than the window's (the 2x one at
  // 4) is enlarged by whole blocks.
  const int grow = std::max(1, scale_ / p.factor);
  const SDL_Rect at =
      inTarget({(box.x + img.pictureLeft) * scale_, (box.y + img.pictureTop) * scale_, 0, 0});
  drawPacked(*p.packed, target_, at.x, at.y, grow);
}

void Painter::draw(const look::Label& l, const SDL_Rect& box) {
  const std::string font(l.fontName);
  int x = box.x * scale_;
  if (l.alignment == ui::Align::Right && scale_ > 1) {
    // The box is the text's width rounded up to window pixels: the
    // text ends where the box does.
    const int spare =
        box.w * scale_ - fonts_.deviceTextWidth(font, l.fontSize * scale_, l.bold, l.caption);
    // At factor 2 a text of 33 device pixels has a box of 17 window pixels, or 34, and moves right
    // by 1. A spare of a whole window pixel or more is not from rounding, so such a text stays at
    // the left of its box.
    if (spare > 0 && spare < scale_) x += spare;
  }
  deviceText(font, l.fontSize * scale_, l.bold, l.caption, x, box.y * scale_, toSdl(l.color));
}

void Painter::draw(const look::Panel& p, const SDL_Rect& box) {
  fill(box, toSdl(p.color));
  if (p.raised) raised(box);
}

void Painter::draw(const look::List& l, const SDL_Rect& box) {
  fill(box, kWhite);
  sunken(box);
  int y = box.y + 2;
  for (const std::string& line : l.lines) {
    // Rows below the box are skipped; a row that starts inside and runs over is cut by the clip.
    if (y >= box.y + box.h) break;
    text("", kEditFontPx, false, line, box.x + 4, y, kBlack);
    // At least one pixel, as an item height of 0 would put all lines on the same spot.
    y += std::max(1, l.itemHeight);
  }
}

void Painter::draw(const look::Edit& e, const SDL_Rect& box) {
  const bool focused = e.focused;
  fill(box, kWhite);
  sunken(box);
  SDL_Rect field{box.x + 2, box.y + 2, std::max(0, box.w - 4), std::max(0, box.h - 4)};
  SDL_Rect inner = clipped_ ? intersect(field, clip_) : field;
  if (inner.w <= 0 || inner.h <= 0) return;
  setClip(inner);

  // In device pixels from here: the text at the factor's size, the caret and
  // the selection exactly at its characters' edges.
  const int k = scale_, px = kEditFontPx * k;
  const std::string_view s = e.text;
  // Width of the first n bytes: the caret and the anchor are byte offsets into the text.
  auto widthTo = [&](std::size_t n) {
    return fonts_.deviceTextWidth("", px, false, std::string_view(s).substr(0, n));
  };
  TTF_Font* f = fonts_.font("", px, false);
  int lineH = f ? TTF_FontHeight(f) : px + 2 * k;
  int ty = box.y * k + (box.h * k - lineH) / 2;
  // How far the text scrolls is the form's business, in window pixels.
  int scroll = ui::EditBox::scrollFor(
      box.w, fonts_.textWidth("", kEditFontPx, false, s.substr(0, e.caret)), focused);
  int tx = (field.x + ui::EditBox::kTextLeft - scroll) * k;
  int caretX = widthTo(e.caret);
  deviceText("", px, false, s, tx, ty, kBlack);
  // The selected part is drawn a second time: the whole text is black already, the highlight
  // covers the selection, and the whole text is drawn again in white from the same start, clipped
  // to the highlight. Drawing just the selected characters could shift them against their
  // neighbours.
  if (focused && e.caret != e.anchor) {
    std::size_t a = std::min(e.caret, e.anchor), b = std::max(e.caret, e.anchor);
    int xa = widthTo(a), xb = widthTo(b);
    SDL_Rect sel{tx + xa, ty, xb - xa, lineH};
    deviceFill(sel, kHighlight);
    SDL_Rect selClip = intersect(sel, device(inner));
    if (selClip.w > 0) {
      setDeviceClip(selClip);
      deviceText("", px, false, s, tx, ty, kWhite);
      // Back to the field's clip, or the caret at the selection's edge could be cut away.
      setClip(inner);
    }
  }
  // One window pixel wide, and drawn last so that the highlight doesn't hide it.
  if (focused) deviceFill({tx + caretX, ty, k, lineH}, kBlack);
}

void Painter::draw(const look::Check& c, const SDL_Rect& box) {
  fill(box, kWhite);
  sunken(box);
  if (c.checked) {
    // A tick of 7 x 7 pixels in the middle of the field, 3 pixels thick.
    int cx = box.x + (box.w - 7) / 2, cy = box.y + (box.h - 7) / 2;
    // Three copies of the tick, each one pixel lower. The first goes from (0, 2) by (2, 4) to (6,
    // 0), counted from cx and cy; the last reaches down to row 6, which makes 7 rows.
    for (int d = 0; d < 3; ++d) {
      line(kBlack, cx, cy + 2 + d, cx + 2, cy + 4 + d);
      line(kBlack, cx + 2, cy + 4 + d, cx + 6, cy + d);
    }
  }
  if (c.focused) dottedRing(box, 2);  // just inside the bevel
}

void Painter::draw(const look::Button& b, const SDL_Rect& box) {
  SDL_Rect face = box;
  if (b.isDefault) {
    frame(box, kBlack);
    // The black frame takes the outermost pixel, so the bevel and the focus ring move in by one.
    face = {box.x + 1, box.y + 1, box.w - 2, box.h - 2};
  }
  fill(face, kFace);
  if (b.pushed)
    frame(face, kShadow);
  else
    raised(face);
  // The caption centred, one pixel down and right while pushed in.
  constexpr int px = ui::Button::kFontPx;
  const int shift = b.pushed ? 1 : 0;
  const int w = fonts_.textWidth("", px, false, b.caption);
  const int h = fonts_.lineSkip("", px, false);
  text("", px, false, b.caption, box.x + (box.w - w) / 2 + shift, box.y + (box.h - h) / 2 + shift,
       kBlack);
  if (b.focused) dottedRing(face, 3);
}

// Needs dragged_ to be set. The place is where it is being dragged to, the size the control's own.
SDL_Rect Painter::draggedBox() const {
  return {draggedAt_.x, draggedAt_.y, dragged_->width(), dragged_->height()};
}

void Painter::drawOverlay() {
  // Each inside its own box, so that a change of one is a change there.
  if (dragged_) {
    const SDL_Rect box = draggedBox();
    setClip(box);
    // The carried control goes beneath the dragged one and keeps its distance from it: 10 pixels
    // to its right in the form is 10 pixels to its right here. Whatever sticks out of the dragged
    // control's box is clipped.
    if (carried_)
      drawControl(*carried_, {box.x + carried_->windowLeft() - dragged_->windowLeft(),
                              box.y + carried_->windowTop() - dragged_->windowTop(),
                              carried_->width(), carried_->height()});
    drawControl(*dragged_, box);
  }
  if (ring_.shows()) {
    setClip({ring_.left, ring_.top, ring_.width, ring_.height});
    keyRing_.draw(ring_, target_, origin_);
  }
  if (!note_.empty()) {
    const SDL_Rect box = noteBox(fonts_, note_);
    setClip(box);
    drawTooltipFace(*this, box, note_);
  }
  clearClip();
}

std::string Painter::look(const ui::Control& c) {
  std::string s;
  look::writeLook(s, c, form_);
  return s;
}

// Unlike drawTree() it doesn't test against area_: the marks describe the whole window, whichever
// part is painted next.
void Painter::markTree(const ui::Control& parent, const SDL_Rect& clip, std::vector<Mark>& out) {
  forEachShown(parent, clip, [&](const ui::Control& c, const SDL_Rect&, const SDL_Rect& inside) {
    if (lifted(c)) return false;  // its place shows what lies under it
    out.push_back({&c, inside, look(c)});
    return true;
  });
}

std::vector<Painter::Mark> Painter::marks(const ui::Form& form) {
  std::vector<Mark> out;
  form_ = &form;
  const SDL_Rect all{0, 0, form.width(), form.height()};
  std::string ground;
  put(ground, form.color());
  out.push_back({&form, all, ground});
  markTree(form, all, out);
  if (dragged_)
    out.push_back({&kDraggedMark, intersect(draggedBox(), all),
                   std::to_string(reinterpret_cast<std::uintptr_t>(dragged_)) + look(*dragged_) +
                       (carried_ ? look(*carried_) : std::string())});
  if (ring_.shows()) {
    std::string shape;
    put(shape, ring_.radius);
    out.push_back(
        {&kRingMark, intersect({ring_.left, ring_.top, ring_.width, ring_.height}, all), shape});
  }
  if (!note_.empty()) out.push_back({&kNoteMark, intersect(noteBox(fonts_, note_), all), note_});
  form_ = nullptr;
  return out;
}

// Takes the current state as shown, so the caller has to paint what is returned: a second call
// with nothing altered returns an empty list.
std::vector<SDL_Rect> Painter::changes(const ui::Form& form) {
  std::vector<Mark> now = marks(form);
  const SDL_Rect window = device({0, 0, form.width(), form.height()});
  std::vector<SDL_Rect> changed;
  if (!everything_) {
    std::unordered_map<const void*, std::size_t> before;
    for (std::size_t i = 0; i < shown_.size(); ++i) before.emplace(shown_[i].what, i);
    std::vector<char> kept(shown_.size(), 0);
    std::size_t last = 0;
    bool inOrder = true;
    for (const Mark& m : now) {
      auto it = before.find(m.what);
      // Marks kept from last time must come in the same order. Old places 0, 2, 1 mean that two
      // controls swapped their stacking, and since neither differs in itself, the whole window is
      // painted again.
      if (it != before.end() && shown_[it->second] == m) {
        // Unchanged, and still above what was below it.
        if (it->second < last) inOrder = false;
        last = it->second;
        kept[it->second] = 1;
        continue;
      }
      if (it != before.end()) {
        // A changed or moved control needs its old place painted as well as the new one, to
        // uncover what lay beneath.
        changed.push_back(device(shown_[it->second].area));
        kept[it->second] = 1;
      }
      changed.push_back(device(m.area));
    }
    // What was not met again is gone or hidden now, and its old place has to be painted over.
    for (std::size_t i = 0; i < shown_.size(); ++i)
      if (!kept[i]) changed.push_back(device(shown_[i].area));
    everything_ = !inOrder;
  }
  shown_ = std::move(now);
  if (everything_) {
    everything_ = false;
    return {window};
  }
  for (SDL_Rect& r : changed) r = intersect(r, window);
  std::erase_if(changed, [](const SDL_Rect& r) { return empty(r); });
  return merged(std::move(changed));
}

}  // namespace platform
