// The manual's address: the working directory's path as a file:// address.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "scores/send_scores.h"

namespace scores {

// Joins the working directory and the relative path, then percent-encodes the result byte by byte,
// keeping slashes.
std::string fileAddress(const std::string& relativePath) {
  std::string dir;
  // Given a null buffer, getcwd allocates the result, hence the free; on failure dir stays empty.
  if (char* cwd = ::getcwd(nullptr, 0)) {
    dir = cwd;
    ::free(cwd);
  }
  std::string path = dir + "/" + relativePath;
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  // Unsigned, so that bytes above 127 give hex indexes within 0 to 15: 0xC3 becomes %C3.
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace scores
