/*
 * Passes a font path and a decoded cursor to the context's services, skipping the call when the
 * service pointer is null.
 */
#include "shell/font_cursor.h"

#include <sys/stat.h>

#include "shell/cursor_file.h"

namespace shell {

void FontAndCursor::installGameFont(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  if (auto* fonts = ctx_.services().fonts) fonts->addFontFile(path);
}

void FontAndCursor::loadGameCursor(const std::string& path) {
  entry5_ = loadCursorFile(path);
  // The pointer refers to the member entry5_, not to a local copy.
  if (auto* cursors = ctx_.services().cursors) cursors->setScreenCursor(entry5_ ? &*entry5_ : nullptr);
}

}  // namespace shell
