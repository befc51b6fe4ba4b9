#pragma once
// The game's mouse cursor "cursor.cur": a Windows cursor file decoded into
// straight RGBA pixels with its hotspot.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/cursor_image.h"

namespace shell {

// The largest cursor file loadCursorFile reads.
inline constexpr std::size_t kMaxCursorFileBytes = 1024u * 1024u;
// The largest cursor side the parser accepts, in pixels.
inline constexpr int kMaxCursorSide = 256;

// Decodes the first image of a Windows cursor file.
//
// The file starts with a directory: reserved word 0, type 2 (cursor), a count
// of at least 1 and that many 16-byte entries (width and height bytes, 0
// meaning 256; hotspot x and y; size and offset of the image). The first
// entry's image is a DIB with a BITMAPINFOHEADER (or a larger header) whose
// height is twice the image height: the colour (XOR) bitmap, then the 1-bit
// AND mask, rows bottom-up, each row padded to 4 bytes. Colour depths 1, 4 and
// 8 bits (with a palette), 24 and 32 bits are decoded, uncompressed only.
//
// Transparency: a 32-bit image whose alpha channel is not all zero uses that
// alpha (its AND mask may then be left out); otherwise the AND mask decides:
// mask 0 is the opaque colour, mask 1 with a black colour is transparent, and
// mask 1 with any other colour (a pixel that would invert the screen) is shown
// as opaque black.
//
// The image's size comes from its DIB header and may be at most 256 x 256;
// the hotspot must lie inside it. A PNG-compressed image, a type other than 2,
// and any offset, size or palette index that does not fit the data give
// nullopt: malformed input never crashes and never allocates more than one
// 256 x 256 image.
std::optional<ui::CursorImage> parseCursorFile(std::string_view bytes);

// Reads a cursor file (a regular file of at most kMaxCursorFileBytes, never
// blocking on a FIFO) and parses it; a missing, unreadable or oversized file
// gives nullopt.
std::optional<ui::CursorImage> loadCursorFile(const std::string& path);

}  // namespace shell
