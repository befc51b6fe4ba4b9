#pragma once
// The counters' font and the game's mouse cursor, both read from files
// beside the program at every full reset.
#include <optional>
#include <string>

#include "core/context.h"
#include "ui/cursor_image.h"

namespace shell {

inline constexpr const char* kGameFontPath = "data/thorazin.ttf";
inline constexpr const char* kGameFontName = "thorazin";
inline constexpr const char* kCursorPath = "cursor.cur";

class FontAndCursor {
 public:
  explicit FontAndCursor(core::Context ctx) : ctx_(ctx) {}

  // Makes the font file available to the labels; a missing file adds nothing.
  void installGameFont(const std::string& path = kGameFontPath);
  // Loads "cursor.cur" into the cursor table's entry 5 and makes that entry
  // the cursor over the whole window; a missing or broken file leaves the
  // entry empty, which shows the standard arrow.
  void loadGameCursor(const std::string& path = kCursorPath);

 private:
  core::Context ctx_;
  std::optional<ui::CursorImage> entry5_;
};

}  // namespace shell
