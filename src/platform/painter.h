#pragma once
// Draws a form's control tree with an SDL renderer. Drawing reads the
// controls and never changes them; the painter keeps only caches (picture
// textures and rendered text).
#include <SDL.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts.h"
#include "platform/key_ring.h"
#include "ui/form.h"

namespace platform {

// Loads an embedded picture as an ARGB8888 surface; nullptr if it is missing
// or cannot be read. The caller frees it.
SDL_Surface* loadPictureSurface(const std::string& name);
// Decodes several embedded pictures at once, on a few threads; the result
// holds one surface (or nullptr) per name, in order. The caller frees them.
std::vector<SDL_Surface*> loadPictureSurfaces(const std::vector<std::string>& names);
// Whether a picture uses the lime key: its bottom-left pixel is pure lime.
bool usesLimeKey(SDL_Surface* argb);
bool isLime(SDL_Surface* argb, int x, int y);

class Painter {
 public:
  Painter(SDL_Renderer* renderer, FontLibrary& fonts);
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  ~Painter();

  void draw(const ui::Form& form);
  // Makes the picture's texture from a surface decoded beforehand (nullptr:
  // the picture is missing). Does not take the surface.
  void adopt(const std::string& name, SDL_Surface* argb);

  // Text in the given font and colour, with its upper-left corner at (x, y).
  // Returns the width drawn.
  int text(const std::string& font, int px, bool bold, std::string_view s, int x, int y,
           SDL_Color color);
  void fill(const SDL_Rect& r, SDL_Color c);
  void sunken(const SDL_Rect& r);  // a classic 2-pixel sunken bevel
  void raised(const SDL_Rect& r);  // a classic 2-pixel raised bevel
  SDL_Renderer* renderer() const { return renderer_; }
  FontLibrary& fonts() { return fonts_; }
  // Drops every rendered text (after fonts change).
  void forgetText();
  // The note drawn over the controls from the next draw on; empty: none.
  void setNote(std::string text) { note_ = std::move(text); }

 private:
  struct Picture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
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
  void drawList(const ui::ListBox& l, const SDL_Rect& box);
  // What lies over the controls and is none of them: the keyboard's ring
  // and the note.
  void drawOverlay(const ui::Form& form);
  void setClip(const SDL_Rect& r);

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  std::map<std::string, Picture> pictures_;
  using TextKey = std::string;
  std::map<TextKey, Text> texts_;
  const ui::Form* form_ = nullptr;
  KeyRingPainter ring_;
  std::string note_;
};

}  // namespace platform
