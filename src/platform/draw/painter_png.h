#pragma once
// A quick way through the one kind of PNG file every picture of the game is:
// 8-bit RGB, not interlaced. The whole zlib stream is inflated at once with
// libdeflate into the far end of the destination, and the rows are then
// unfiltered and widened to ARGB8888 from the front, so no second buffer of
// the picture's size is ever needed. About twice as fast as libpng's reader.
#include <cstddef>
#include <cstdint>

namespace platform {

// Decodes `data` into `height` rows of `width` ARGB8888 pixels (alpha 255),
// `pitch` bytes apart (at least 4 * width). Returns false, having written
// only inside the destination, for a file of any other kind, of another
// size, or damaged: the caller then reads it the ordinary way.
bool decodeRgbPng(const unsigned char* data, std::size_t size, std::uint32_t* pixels, int pitch,
                  int width, int height);

}  // namespace platform
