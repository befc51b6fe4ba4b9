// Fuzzes the cursor file through its file wrapper: the fuzzer's bytes are
// written as a file and loaded with loadCursorFile, which must give what the
// parser gives for the same bytes (or nothing for a file too long to be a
// cursor), and never block or fail on the way.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/cursor_file.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const std::string& filePath() {
  static const std::string path = [] {
    std::string pattern =
        std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/cursor-fuzz-XXXXXX";
    check(::mkdtemp(pattern.data()) != nullptr);
    return pattern + "/cursor.cur";
  }();
  return path;
}

bool same(const std::optional<ui::CursorImage>& a, const std::optional<ui::CursorImage>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->width == b->width && a->height == b->height && a->hotspotX == b->hotspotX &&
         a->hotspotY == b->hotspotY && a->rgba == b->rgba;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& path = filePath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  check(fd >= 0);
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  ::close(fd);

  const auto loaded = shell::loadCursorFile(path);
  if (size > shell::kMaxCursorFileBytes) {
    check(!loaded);
  } else {
    check(same(loaded, shell::parseCursorFile(bytes)));
  }
  return 0;
}
