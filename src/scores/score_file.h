#pragma once
// The score file "data/score.dat": its text lines, the list `body` that holds
// them in memory, and the integer rule that turns a line into a number.
//
// The file is plain single-byte text, one value per line: line 1 is the best
// Triangle score, line 2 the best Cross score, later lines are kept as they are.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scores {

// The path every score operation uses, relative to the working directory.
inline constexpr const char* kScoreFilePath = "data/score.dat";

// Text longer than this (before any NUL) is refused by readScoreFile: a score
// file never comes near it, and it keeps a runaway file from eating memory.
inline constexpr std::size_t kMaxScoreTextBytes = 16u * 1024u * 1024u;

// Splits text into lines. CR, LF and CR LF each end a line; LF CR ends two.
// A NUL ends the text (it and everything after it are ignored). A final line
// break adds no empty line; empty text gives no lines.
std::vector<std::string> splitScoreText(std::string_view bytes);

// Every line followed by CR LF, the last one included.
std::string joinScoreLines(const std::vector<std::string>& lines);

// Reads the whole file and replaces `body` with its lines (after finishing a
// save that was killed half way, see finishScoreSave). A missing file, a
// directory, a FIFO or device, an unreadable file, or text longer than
// kMaxScoreTextBytes throws ui::Error("Cannot open file " + path) and leaves
// `body` as it was. Never blocks on a FIFO (it is refused, not read).
void readScoreFile(const std::string& path, std::vector<std::string>& body);

// Writes every line followed by CR LF. The new text goes to a temporary file
// in the same directory (named "." + the file's name + ".saving-" + six
// letters or digits), is flushed to disk and then renamed over the old file,
// so the old file stays whole until the new one is complete. The old file's
// permission bits and owner are kept; a new file gets 0666 less the umask.
// A file with other hard links (or one whose owner a new file could not
// keep) is written in place, so that every link gets the new scores: first
// the whole text goes to a side copy ("." + the file's name + ".finishing",
// written, flushed to disk and only then given that name), then the file is
// written in place (opened without emptying, the whole text written, cut to
// its length, flushed), then the side copy is removed. A save killed half
// way leaves the side copy, and the next reading or save finishes it
// (finishScoreSave). Where the directory takes no new file (or no rename)
// the file is written in place without a side copy: a save killed there
// between the write and the cut can leave the new lines followed by the end
// of the old text. A symbolic link is written through: the file it leads to
// is written (made when it is missing), the link stays. Temporary files of
// earlier saves that were killed are removed. An existing score file that is
// read-only (no write bit for the process in its mode bits, so the rule
// holds for root too), or that is not a regular file, is not written. Any
// failure removes the temporary file and throws ui::Error("Cannot create
// file " + path); `body` is never changed.
void writeScoreFile(const std::string& path, const std::vector<std::string>& body);

// Finishes a save of the file at `path` that was killed after its side copy
// was complete: the side copy's text is written into the file in place and
// the side copy removed. Nothing when there is none, or when a running save
// holds it. readScoreFile and writeScoreFile call it first; best effort (a
// side copy that cannot be finished stays for the next time).
void finishScoreSave(const std::string& path);

// For tests: called with the name of each step of a save as it is done
// ("side copy made", "side copy written", "side copy synced", "side copy
// named", "written in place", "cut in place", "synced in place", "side copy
// removed"), e.g. to kill the process there. Null (the default): nothing.
using SaveStepHook = void (*)(const char* step);
void setSaveStepHook(SaveStepHook hook);

// Line of `body` by position (0 = Triangle, 1 = Cross). A position that
// `body` does not hold throws ui::Error("List index out of bounds (<index>)").
const std::string& scoreLine(const std::vector<std::string>& body, int index);

// The integer rule of a score line:
//   - leading blanks are skipped (a space or any control byte 0x01..0x1F);
//   - then an optional "+" or "-";
//   - then either decimal digits (leading zeros allowed) whose value lies in
//     -2147483648..2147483647,
//   - or "$", "x", "X", "0x" or "0X" followed by 1 to 8 hexadecimal digits in
//     either case, taken as a 32-bit pattern ("$FFFFFFFF" is -1, "-$10" -16);
//   - nothing may follow the digits (not even a blank); empty text fails.
// scoreToInt throws ui::Error("'" + text + "' is not a valid integer value").
std::int32_t scoreToInt(const std::string& text);
std::optional<std::int32_t> tryScoreToInt(const std::string& text);

}  // namespace scores
