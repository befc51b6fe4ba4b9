#include "platform/draw/fonts.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include "platform/draw/scale.h"
#include "ui/utf8.h"

namespace platform {

namespace {

std::string lower(std::string_view s) { return ui::utf8::lowerAscii(s); }

bool styleIsBold(TTF_Font* f) {
  const char* style = TTF_FontFaceStyleName(f);
  if (!style) return false;
  std::string s = lower(style);
  return s.find("bold") != std::string::npos || s.find("black") != std::string::npos ||
         s.find("heavy") != std::string::npos;
}

// TTF_OpenFont opens the file with a plain fopen(), which hands the
// descriptor on to every program the game starts; this one is closed on exec.
TTF_Font* openFont(const std::string& path, int size) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return nullptr;
  SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
  if (!rw) {
    std::fclose(file);
    return nullptr;
  }
  return TTF_OpenFontRW(rw, 1, size);  // closes the file when it fails
}

// Fontconfig loads its default configuration at the first call that needs
// it, and more than one library may ask at once, each on its own thread (the
// look-ahead's helper, the window's thread, the error box's). The calls take
// turns: one thread loads the configuration while the others wait for it,
// instead of each loading one and all but one throwing theirs away, and the
// hand-over, which fontconfig makes with atomic operations of its own that
// the thread sanitizer cannot see, goes through this lock, which it can.
std::mutex fontconfigTurn;

std::string fcMatch(const char* pattern) {
  const std::lock_guard<std::mutex> turn(fontconfigTurn);
  std::string file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return file;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  if (match) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}

}  // namespace

void FontLibrary::lookAhead() {
  if (searchedSans_ || lookedUp_.valid()) return;
  lookedUp_ = std::async(std::launch::async, [] {
    return std::make_pair(fcMatch("sans-serif"), fcMatch("sans-serif:bold"));
  });
}

FontLibrary::~FontLibrary() {
  if (lookedUp_.valid()) lookedUp_.wait();
  for (auto& [key, f] : open_)
    if (f) TTF_CloseFont(f);
}

bool FontLibrary::addFontFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  TTF_Font* f = openFont(path, 16);
  if (!f) return false;
  const char* family = TTF_FontFaceFamilyName(f);
  bool ok = family && *family;
  if (ok) {
    std::string key = lower(family);
    auto it = families_.find(key);
    if (it != families_.end() && it->second != path) {
      // The family now comes from another file: forget the old faces.
      for (auto o = open_.begin(); o != open_.end();) {
        if (std::get<0>(o->first) == it->second) {
          if (o->second) TTF_CloseFont(o->second);
          o = open_.erase(o);
        } else {
          ++o;
        }
      }
    }
    families_[key] = path;
    added_ = true;
  }
  TTF_CloseFont(f);
  return ok;
}

std::string FontLibrary::fallbackFile(bool bold) {
  if (lookedUp_.valid()) {
    auto [regular, boldFile] = lookedUp_.get();
    sans_ = std::move(regular);
    sansBold_ = std::move(boldFile);
    searchedSans_ = searchedSansBold_ = true;
  }
  if (bold) {
    if (!searchedSansBold_) {
      searchedSansBold_ = true;
      sansBold_ = fcMatch("sans-serif:bold");
    }
    return sansBold_;
  }
  if (!searchedSans_) {
    searchedSans_ = true;
    sans_ = fcMatch("sans-serif");
  }
  return sans_;
}

TTF_Font* FontLibrary::font(const std::string& fontName, int pixelHeight, bool bold) {
  if (pixelHeight <= 0) pixelHeight = 11;
  std::string file;
  if (!fontName.empty()) {
    auto it = families_.find(lower(fontName));
    if (it != families_.end()) file = it->second;
  }
  if (file.empty()) file = fallbackFile(bold);
  if (file.empty() && bold) file = fallbackFile(false);
  if (file.empty()) return nullptr;
  auto key = std::make_tuple(file, pixelHeight, bold);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second;
  TTF_Font* f = openFont(file, pixelHeight);
  if (f && bold && !styleIsBold(f)) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  open_[key] = f;
  return f;
}

std::string_view drawablePrefix(std::string_view text) {
  if (text.size() <= kMaxDrawnTextBytes) return text;
  std::size_t n = kMaxDrawnTextBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

int FontLibrary::textWidth(const std::string& fontName, int pixelHeight, bool bold,
                           std::string_view text) {
  if (scale_ == 1) return deviceTextWidth(fontName, pixelHeight, bold, text);
  return ceilToWindowPixels(deviceTextWidth(fontName, pixelHeight * scale_, bold, text), scale_);
}

int FontLibrary::lineHeight(const std::string& fontName, int pixelHeight, bool bold) {
  if (pixelHeight <= 0) pixelHeight = 11;
  TTF_Font* f = font(fontName, pixelHeight * scale_, bold);
  return f ? ceilToWindowPixels(TTF_FontHeight(f), scale_) : pixelHeight + 2;
}

int FontLibrary::lineSkip(const std::string& fontName, int pixelHeight, bool bold) {
  if (pixelHeight <= 0) pixelHeight = 11;
  TTF_Font* f = font(fontName, pixelHeight * scale_, bold);
  return f ? ceilToWindowPixels(TTF_FontLineSkip(f), scale_) : pixelHeight + 3;
}

int FontLibrary::deviceTextWidth(const std::string& fontName, int pixelHeight, bool bold,
                                 std::string_view text) {
  text = drawablePrefix(text);
  if (text.empty()) return 0;
  TTF_Font* f = font(fontName, pixelHeight, bold);
  if (!f) return pixelHeight * static_cast<int>(text.size()) / 2;
  std::string s(text);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

}  // namespace platform
