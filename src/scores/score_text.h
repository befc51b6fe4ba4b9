#pragma once
// How a line of the score file is shown. The file is plain text that may come
// from elsewhere: a line that is valid UTF-8 is shown as it is, any other line
// is taken as Windows-1250, the usual single-byte character set for Czech
// text. Only the shown text is converted; the file's bytes and the list
// `body` stay as they were read.
#include <string>
#include <string_view>

namespace scores {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes read as Windows-1250, in UTF-8. The five bytes the code page
// leaves unassigned (0x81, 0x83, 0x88, 0x90, 0x98) become U+FFFD.
std::string windows1250ToUtf8(std::string_view bytes);

// The text a label shows for a score line.
std::string shownScoreLine(std::string_view line);

}  // namespace scores
