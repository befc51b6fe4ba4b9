#pragma once
// Draws a form's control tree with an SDL renderer. Drawing reads the
// controls and never changes them; the painter keeps only caches (picture
// textures and rendered text).
#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "platform/draw/fonts.h"
#include "platform/draw/key_ring.h"
#include "ui/form.h"

namespace platform {

// Decodes a PNG file's bytes into an ARGB8888 surface; nullptr if they are
// not a PNG file. The caller frees it.
SDL_Surface* decodePng(const void* data, std::size_t size);
// Loads an embedded picture as an ARGB8888 surface; nullptr if it is missing
// or cannot be read. The caller frees it.
SDL_Surface* loadPictureSurface(const std::string& name);

// The embedded picture to draw for `name` (a 1x picture such as
// "pictures/skin.png") at a factor: the one drawn for the largest factor that
// divides it ("pictures@2x/skin.png" at 2 and at 4), else the 1x picture.
// `factor` tells which: its pixels per window pixel. nullptr when none.
const assets::Asset* pictureFor(const std::string& name, int scale, int& factor);

// Pixels of a picture being decoded: ARGB8888 rows `pitch` bytes apart, drawn
// for `factor` (device pixels per window pixel).
struct PixelView {
  const Uint32* pixels = nullptr;
  int w = 0, h = 0, pitch = 0;
  int factor = 1;
  bool isLime(int x, int y) const {
    if (!pixels || x < 0 || y < 0 || x >= w || y >= h) return false;
    auto* row = reinterpret_cast<const Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
    return (reinterpret_cast<const Uint32*>(row)[x] & 0x00FFFFFFu) == 0x0000FF00u;
  }
  // Whether the picture uses the lime key: its bottom-left pixel is pure lime.
  bool usesLimeKey() const { return h > 0 && isLime(0, h - 1); }
};

// All its drawing takes window pixels, and it draws them at the factor of
// the font library (fonts.scale()): each window pixel is a block of factor x
// factor device pixels of the renderer, pictures come from the artwork drawn
// for the factor and text is rasterised at the factor's size.
class Painter {
 public:
  Painter(SDL_Renderer* renderer, FontLibrary& fonts);
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  ~Painter();

  void draw(const ui::Form& form);
  // Starts decoding, on a few threads, the pictures of every showing control
  // that a panel covers now: they show as soon as the panel goes, and the
  // next draw takes them without decoding.
  void preload(const ui::Form& form);
  // Whether a panel above the control (or above one of its parents) covers
  // it whole: then none of it shows, and it is not drawn.
  static bool hiddenUnderPanel(const ui::Control& control);
  // Makes the textures of these embedded pictures, each decoded straight
  // into its texture's memory on one of a few threads. `decoded` is called
  // on that thread with each picture's pixels, before the lime key is made
  // see-through.
  void load(const std::vector<std::string>& names,
            const std::function<void(const std::string&, const PixelView&)>& decoded = {});
  // The same, while the game's thread goes on: the textures are made at
  // once, the helpers decode into them, and finish() (or the destructor)
  // hands them to the painter. Nothing may draw meanwhile.
  class Loading {
   public:
    Loading(Painter& painter, const std::vector<std::string>& names,
            std::function<void(const std::string&, const PixelView&)> decoded = {});
    ~Loading();
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;
    // Waits until that picture is decoded (and `decoded` has seen it).
    void wait(const std::string& name);
    void finish();

   private:
    struct Work;
    Painter& painter_;
    std::unique_ptr<Work> work_;
  };

  // Gives image controls a picture the program draws itself, under `name`
  // as if it were embedded: an ARGB8888 surface drawn for the painter's
  // factor (the caller keeps it), see-through where its alpha is 0.
  void addPicture(const std::string& name, SDL_Surface* atFactor);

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
  SDL_Renderer* renderer() const { return renderer_; }
  FontLibrary& fonts() { return fonts_; }
  // Drops every rendered text (after fonts change).
  void forgetText();
  // The note drawn over the controls from the next draw on; empty: none.
  void setNote(std::string text) { note_ = std::move(text); }
  // The keyboard's ring drawn over the controls from the next draw on, at
  // each draw while it shows.
  void setRing(const ui::Overlay::Ring& ring) { ring_ = ring; }
  // A control drawn once more, over the controls, from the next draw on:
  // the picture of the control being dragged, with its upper-left corner at
  // (left, top) in window pixels. nullptr: none.
  void setDragged(const ui::Control* control, int left = 0, int top = 0) {
    dragged_ = control;
    draggedAt_ = {left, top};
  }

 private:
  struct Picture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;  // the texture's
    int factor = 1;    // its pixels per window pixel
  };
  struct Text {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
  };
  const Picture& picture(const std::string& name);
  const Text& rendered(const std::string& font, int px, bool bold, std::string_view s, SDL_Color c);
  void drawTree(const ui::Control& parent, const SDL_Rect& clip);
  void drawControl(const ui::Control& c, const SDL_Rect& box);
  void drawEdit(const ui::EditBox& e, const SDL_Rect& box, bool focused);
  void drawCheck(const ui::CheckBox& c, const SDL_Rect& box, bool focused);
  void drawButton(const ui::Button& b, const SDL_Rect& box, bool focused, bool pushed);
  void drawList(const ui::ListBox& l, const SDL_Rect& box);
  // What lies over the controls and is none of them: the dragged picture,
  // the keyboard's ring and the note.
  void drawOverlay();
  // Text at a device pixel position, rasterised at `devicePx`; returns the
  // width drawn in device pixels.
  int deviceText(const std::string& font, int devicePx, bool bold, std::string_view s, int x, int y,
                 SDL_Color color);
  void deviceFill(const SDL_Rect& r, SDL_Color c);
  void setDeviceClip(const SDL_Rect& r);
  SDL_Rect device(const SDL_Rect& r) const {
    return {r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_};
  }

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  int scale_ = 1;
  SDL_Rect clip_{0, 0, 0, 0};  // in window pixels
  bool clipped_ = false;
  std::map<std::string, Picture> pictures_;
  std::unique_ptr<Loading> pending_;
  using TextKey = std::string;
  std::map<TextKey, Text> texts_;
  const ui::Form* form_ = nullptr;
  KeyRingPainter keyRing_;
  ui::Overlay::Ring ring_;
  std::string note_;
  const ui::Control* dragged_ = nullptr;
  SDL_Point draggedAt_{0, 0};
};

}  // namespace platform
