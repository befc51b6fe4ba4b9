// Fuzzes the cursor file parser: any bytes give either nothing or a
// consistent image.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/cursor_file.h"

// Hands the raw bytes, zero bytes included, to parseCursorFile and checks a returned image's
// sides, hotspot and pixel count against each other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto cursor = shell::parseCursorFile(bytes);
  if (cursor) {
    // The side checks come first, so no negative side reaches the casts; a 32x32 image must hold
    // 32 * 32 * 4 = 4096 entries.
    const bool ok = cursor->width >= 1 && cursor->width <= shell::kMaxCursorSide &&
                    cursor->height >= 1 && cursor->height <= shell::kMaxCursorSide &&
                    cursor->hotspotX >= 0 && cursor->hotspotX < cursor->width &&
                    cursor->hotspotY >= 0 && cursor->hotspotY < cursor->height &&
                    cursor->rgba.size() ==
                        static_cast<std::size_t>(cursor->width) * static_cast<std::size_t>(cursor->height) * 4;
    // Aborting, unlike assert, also stops a build with NDEBUG.
    if (!ok) std::abort();
  }
  return 0;
}
