// Fuzzes the manual's address: the game's working directory, whatever bytes
// its folders' names hold, made into a file:// address. The input names a
// few nested folders (split at '/', at most 255 bytes each), made under a
// folder of the fuzzer's own and entered as the working directory; the
// address must start with "file:///", hold only the bytes an address
// carries plainly (and %XX), and give back the directory's path and the
// file's name when its escapes are undone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "scores/send_scores.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string root;
int home = -1;  // the fuzzer's own working directory, gone back to after each input

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string undo(std::string_view address) {
  std::string out;
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += c;
      continue;
    }
    check(c == '%' && i + 2 < address.size());
    const int hi = hexValue(address[i + 1]), lo = hexValue(address[i + 2]);
    check(hi >= 0 && lo >= 0);
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/tiberlund-fuzz-cwd-XXXXXX";
  if (::mkdtemp(name) == nullptr) std::abort();
  root = name;
  std::atexit([] { ::rmdir(root.c_str()); });
  home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The last piece is the file's name; those before it, the folders.
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at <= bytes.size() && pieces.size() < 6;) {
    const std::size_t end = std::min(bytes.find('/', at), bytes.size());
    std::string piece(bytes.substr(at, end - at));
    for (char& c : piece)
      if (c == '\0') c = '?';  // no name holds a NUL
    if (piece.size() > 255) piece.resize(255);
    pieces.push_back(piece);
    at = end + 1;
  }
  const std::string file = pieces.back().empty() ? "Manual.html" : pieces.back();
  pieces.pop_back();
  std::vector<std::string> made;
  std::string dir = root;
  for (const std::string& piece : pieces) {
    if (piece.empty() || piece == "." || piece == "..") continue;
    dir += "/" + piece;
    if (::mkdir(dir.c_str(), 0700) != 0) break;
    made.push_back(dir);
  }
  if (!made.empty())
    dir = made.back();
  else
    dir = root;
  check(::chdir(dir.c_str()) == 0);
  const std::string address = scores::fileAddress(file);
  check(address.rfind("file:///", 0) == 0);
  check(undo(address.substr(7)) == dir + "/" + file);
  check(::fchdir(home) == 0);
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
  return 0;
}
