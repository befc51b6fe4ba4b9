#pragma once
// Draws a form's control tree into an SDL surface. Drawing reads the
// controls and never changes them; the painter keeps only what it made to
// draw them (the pictures it checked, the text it rasterised) and how the
// form looked when it last told what changed.
#include <SDL.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/packed_picture.h"
#include "platform/draw/control_look.h"
#include "platform/draw/fonts.h"
#include "platform/draw/key_ring.h"
#include "platform/draw/pictures.h"
#include "ui/form.h"

namespace platform {

// All its drawing takes window pixels, and it draws them at the factor of
// the font library (fonts.scale()): each window pixel is a block of factor x
// factor device pixels, pictures come from the artwork drawn for the factor
// and text is rasterised at the factor's size.
class Painter {
 public:
  // Draws into `target`, a surface of 32 bits a pixel whose pixel (0, 0) is
  // the window's device pixel (0, 0).
  Painter(SDL_Surface* target, FontLibrary& fonts);
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  ~Painter();

  // Draws from now on into `target`, whose pixel (0, 0) is the window's
  // device pixel `origin`: a band of the window.
  void setTarget(SDL_Surface* target, SDL_Point origin = {0, 0});

  // Draws the whole form, as much of it as the target holds.
  void draw(const ui::Form& form);
  // Draws what of the form lies in `area` (device pixels of the window):
  // there the target then shows just what draw() would have drawn.
  void draw(const ui::Form& form, const SDL_Rect& area);
  // The packed picture drawn for `name` at the painter's factor, read and
  // checked once and kept; nullptr when there is none. `factor`: its pixels
  // per window pixel.
  const assets::PackedPicture* packed(const std::string& name, int& factor) {
    const Picture& p = picture(name);
    factor = p.factor;
    return p.packed ? &*p.packed : nullptr;
  }

  // Gives image controls a picture the program draws itself, under `name`
  // as if it were embedded: an ARGB8888 surface drawn for the painter's
  // factor (the painter keeps a copy), see-through where its alpha is 0.
  void addPicture(const std::string& name, SDL_Surface* atFactor);

  // Where the form and what lies over it now look different from the last
  // time this was asked (the whole window the first time and after
  // forgetText()), in device pixels, as a few rectangles that do not
  // overlap. Remembers how it looks now.
  std::vector<SDL_Rect> changes(const ui::Form& form);

  // Text in the given font and colour, with its upper-left corner at (x, y).
  // Returns the width drawn, in window pixels (rounded up).
  int text(const std::string& font, int px, bool bold, std::string_view s, int x, int y,
           SDL_Color color);
  void fill(const SDL_Rect& r, SDL_Color c);
  // A line of one window pixel's thickness, both ends included: across,
  // down, or at 45 degrees.
  void line(SDL_Color c, int x1, int y1, int x2, int y2);
  void point(SDL_Color c, int x, int y);
  void frame(const SDL_Rect& r, SDL_Color c);  // a one-pixel outline
  void sunken(const SDL_Rect& r);              // a classic 2-pixel sunken bevel
  void raised(const SDL_Rect& r);              // a classic 2-pixel raised bevel
  // A ring of black dots on every other pixel, `inset` pixels inside r.
  void dottedRing(const SDL_Rect& r, int inset);
  // Clips what follows to the window rectangle; nothing: no clip.
  void setClip(const SDL_Rect& r);
  void clearClip();
  int scale() const { return scale_; }
  FontLibrary& fonts() { return fonts_; }
  // Drops every rendered text (after fonts change): all of the form counts
  // as changed.
  void forgetText();
  // The note drawn over the controls from the next draw on; empty: none.
  void setNote(std::string text) { note_ = std::move(text); }
  // The keyboard's ring drawn over the controls from the next draw on, at
  // each draw while it shows.
  void setRing(const ui::Overlay::Ring& ring) { ring_ = ring; }
  // A control drawn once more, over the controls, from the next draw on:
  // the picture of the control being dragged, with its upper-left corner at
  // (left, top) in window pixels. nullptr: none. With `carried` (the peg
  // under a dragged mark) that control is drawn there too, under it, and
  // neither is drawn at its own place meanwhile.
  void setDragged(const ui::Control* control, int left = 0, int top = 0,
                  const ui::Control* carried = nullptr) {
    dragged_ = control;
    draggedAt_ = {left, top};
    carried_ = control ? carried : nullptr;
  }

 private:
  struct Picture {
    std::optional<assets::PackedPicture> packed;
    SDL_Surface* drawn = nullptr;  // one the program drew itself (addPicture)
    int factor = 1;                // its pixels per window pixel
  };
  // One thing drawn in a frame: a control, the ground, the dragged picture,
  // the ring or the note,
  // where it shows (window pixels) and all that its pixels depend on.
  struct Mark {
    const void* what = nullptr;
    SDL_Rect area{0, 0, 0, 0};
    std::string look;
    friend bool operator==(const Mark& a, const Mark& b) {
      return a.what == b.what && SDL_RectEquals(&a.area, &b.area) && a.look == b.look;
    }
  };
  const Picture& picture(std::string_view name);
  SDL_Surface* rendered(const std::string& font, int px, bool bold, std::string_view s,
                        SDL_Color c);
  void drawTree(const ui::Control& parent, const SDL_Rect& clip);
  // A control is drawn from its box and its description (control_look.h)
  // alone: what its mark holds.
  void drawControl(const ui::Control& c, const SDL_Rect& box);
  void draw(const look::Image& img, const SDL_Rect& box);
  void draw(const look::Label& l, const SDL_Rect& box);
  void draw(const look::Panel& p, const SDL_Rect& box);
  void draw(const look::List& l, const SDL_Rect& box);
  void draw(const look::Edit& e, const SDL_Rect& box);
  void draw(const look::Check& c, const SDL_Rect& box);
  void draw(const look::Button& b, const SDL_Rect& box);
  void draw(const look::Nothing&, const SDL_Rect&) {}
  // What lies over the controls and is none of them: the dragged picture,
  // the keyboard's ring and the note.
  void drawOverlay();
  // Where the dragged picture lies, in window pixels.
  SDL_Rect draggedBox() const;
  // The marks of a frame, in the order they are drawn.
  std::vector<Mark> marks(const ui::Form& form);
  void markTree(const ui::Control& parent, const SDL_Rect& clip, std::vector<Mark>& out);
  std::string look(const ui::Control& c);
  // Text at a device pixel position, rasterised at `devicePx`; returns the
  // width drawn in device pixels.
  int deviceText(const std::string& font, int devicePx, bool bold, std::string_view s, int x, int y,
                 SDL_Color color);
  void deviceFill(const SDL_Rect& r, SDL_Color c);
  void setDeviceClip(const SDL_Rect& r);
  SDL_Rect device(const SDL_Rect& r) const {
    return {r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_};
  }
  // A device rectangle in the target's own pixels.
  SDL_Rect inTarget(const SDL_Rect& r) const {
    return {r.x - origin_.x, r.y - origin_.y, r.w, r.h};
  }

  SDL_Surface* target_;
  SDL_Point origin_{0, 0};
  SDL_Rect area_{0, 0, 0, 0};  // what is being drawn, in device pixels
  FontLibrary& fonts_;
  int scale_ = 1;
  SDL_Rect clip_{0, 0, 0, 0};  // in window pixels
  bool clipped_ = false;
  std::map<std::string, Picture, std::less<>> pictures_;
  std::map<std::string, SDL_Surface*> texts_;
  const ui::Form* form_ = nullptr;
  KeyRingPainter keyRing_;
  ui::Overlay::Ring ring_;
  std::string note_;
  const ui::Control* dragged_ = nullptr;
  const ui::Control* carried_ = nullptr;
  // Whether `c` is drawn elsewhere than at its place: a dragged mark and the
  // peg it carries.
  bool lifted(const ui::Control& c) const { return carried_ && (&c == carried_ || &c == dragged_); }
  SDL_Point draggedAt_{0, 0};
  std::vector<Mark> shown_;
  bool everything_ = true;  // changes() tells the whole window
};

}  // namespace platform
