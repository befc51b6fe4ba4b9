#pragma once
// Fonts for labels, edit boxes, tooltips and the error box: families added
// from files, and the sans-serif faces that fontconfig finds for the rest.
//
// Size: a label's "16-pixel character height" is the font's em size in
// pixels (SDL_ttf point size at 72 dpi), the meaning of a character height
// in the layout's toolkit; the line is a little taller (ascent + descent).
// Measuring and drawing use the same TTF_Font, so they always agree.
#include <SDL_ttf.h>

#include <future>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "ui/services.h"

namespace platform {

// The part of a text that is ever measured and drawn: a window 592 pixels
// wide shows far fewer characters, and a score file line of megabytes must
// not become a picture of gigabytes.
inline constexpr std::size_t kMaxDrawnTextBytes = 1024;
std::string_view drawablePrefix(std::string_view text);

class FontLibrary : public ui::FontService, public ui::TextMeasurer {
 public:
  FontLibrary() = default;
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;
  ~FontLibrary() override;

  // Starts looking up the sans-serif faces on a helper thread: fontconfig's
  // first match loads its whole configuration (about 10 ms), which then
  // runs beside the start of the window instead of before it.
  void lookAhead();

  bool addFontFile(const std::string& path) override;
  // The width in window pixels: at a factor above 1 the text is measured as
  // it is drawn, at the factor's size, and rounded up to whole window pixels,
  // so what is drawn never takes more room than the layout gives it.
  int textWidth(const std::string& fontName, int pixelHeight, bool bold,
                std::string_view text) override;

  // The factor the window is drawn at (1 unless set): text is rasterised at
  // that many times its size.
  void setScale(int scale) { scale_ = scale < 1 ? 1 : scale; }
  int scale() const { return scale_; }
  // The width of the text at a size in device pixels.
  int deviceTextWidth(const std::string& fontName, int devicePx, bool bold, std::string_view text);
  // A line of the font in window pixels (rounded up at a factor): its
  // height (ascent + descent), and the distance from one line to the next.
  int lineHeight(const std::string& fontName, int pixelHeight, bool bold);
  int lineSkip(const std::string& fontName, int pixelHeight, bool bold);

  // The font a control asks for, opened at that size in device pixels: an
  // added family by name (ignoring letter case), else the sans-serif face;
  // bold is synthesised when the file's face is not bold. nullptr when no
  // font can be found at all.
  TTF_Font* font(const std::string& fontName, int pixelHeight, bool bold);
  // Whether fonts were added since the caller last asked (labels relayout).
  bool takeAddedFlag() {
    bool f = added_;
    added_ = false;
    return f;
  }

 private:
  std::string fallbackFile(bool bold);
  std::map<std::string, std::string> families_;  // lower-case family -> file
  std::map<std::tuple<std::string, int, bool>, TTF_Font*> open_;
  std::string sans_, sansBold_;
  std::future<std::pair<std::string, std::string>> lookedUp_;
  bool searchedSans_ = false, searchedSansBold_ = false;
  bool added_ = false;
  int scale_ = 1;
};

}  // namespace platform
