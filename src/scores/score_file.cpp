#include "scores/score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ui/error.h"

namespace scores {

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close went well (it can report a
  // late write error).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool inGroup(gid_t gid) {
  if (gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

// Whether the file's mode bits deny this process writing. Decided from the
// bits alone, so a read-only file counts as read-only for root as well (root
// is judged by the owner bit of its own files and by any write bit otherwise).
bool isReadOnly(const struct stat& st) {
  const uid_t euid = ::geteuid();
  if (st.st_uid == euid) return (st.st_mode & S_IWUSR) == 0;
  if (euid == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (inGroup(st.st_gid)) return (st.st_mode & S_IWGRP) == 0;
  return (st.st_mode & S_IWOTH) == 0;
}

// The process's umask, read without changing it (other threads may be
// creating files); setting and restoring it is the fallback.
mode_t currentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

bool isBlank(unsigned char c) { return c >= 0x01 && c <= 0x20; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> splitScoreText(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    lines.emplace_back(bytes.substr(pos, end - pos));
    pos = end;
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

std::string joinScoreLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void readScoreFile(const std::string& path, std::vector<std::string>& body) {
  const auto fail = [&path]() { throw ui::Error("Cannot open file " + path); };
  // Non-blocking, so that opening a FIFO returns at once; anything but a
  // regular file is refused before it is read.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) fail();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) fail();

  std::vector<std::string> lines;
  try {
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail();
      }
      if (n == 0) break;
      const auto got = static_cast<std::size_t>(n);
      const void* nul = std::memchr(buffer, '\0', got);
      const std::size_t take =
          nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer) : got;
      if (text.size() + take > kMaxScoreTextBytes) fail();
      text.append(buffer, take);
      if (nul != nullptr) break;  // the text ends here; the rest is never read
    }
    lines = splitScoreText(text);
  } catch (const std::bad_alloc&) {
    fail();
  }
  body.swap(lines);
}

void writeScoreFile(const std::string& path, const std::vector<std::string>& body) {
  const auto fail = [&path]() { throw ui::Error("Cannot create file " + path); };
  if (path.empty()) fail();

  // A score file reached through a symbolic link is replaced at the link's
  // target, so the link stays.
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) fail();
    target = real;
    std::free(real);
  }

  bool exists = false;
  mode_t mode = 0666 & ~currentUmask();
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || isReadOnly(st)) fail();
    exists = true;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    fail();
  }

  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) fail();
  std::string tempPath = dir + "." + base + ".XXXXXX";

  const std::string text = joinScoreLines(body);
  Fd fd(::mkostemp(tempPath.data(), O_CLOEXEC));
  if (fd.get() < 0) fail();
  const auto failAndRemove = [&]() {
    ::unlink(tempPath.c_str());
    fail();
  };
  if (::fchmod(fd.get(), mode) != 0) failAndRemove();
  if (exists) {
    // Only root can give the file back to its owner; for anyone else the
    // owner is already right or the call changes nothing that matters.
    [[maybe_unused]] const int ignored = ::fchown(fd.get(), st.st_uid, st.st_gid);
  }
  if (!writeAll(fd.get(), text)) failAndRemove();
  if (::fsync(fd.get()) != 0) failAndRemove();
  if (!fd.close()) failAndRemove();
  if (::rename(tempPath.c_str(), target.c_str()) != 0) failAndRemove();

  // Make the rename itself durable; the new file is complete either way.
  Fd dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
}

const std::string& scoreLine(const std::vector<std::string>& body, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= body.size()) {
    throw ui::Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  return body[static_cast<std::size_t>(index)];
}

std::optional<std::int32_t> tryScoreToInt(const std::string& text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && isBlank(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == n) return std::nullopt;

  if (hex) {
    if (n - i > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (; i < n; ++i) {
      const int digit = hexDigit(text[i]);
      if (digit < 0) return std::nullopt;
      value = value * 16u + static_cast<std::uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  constexpr std::uint64_t kNegativeLimit = 2147483648u;
  std::uint64_t value = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10u + static_cast<std::uint64_t>(c - '0');
    if (value > kNegativeLimit) return std::nullopt;
  }
  if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
  if (value > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::int32_t scoreToInt(const std::string& text) {
  const std::optional<std::int32_t> value = tryScoreToInt(text);
  if (!value) throw ui::Error("'" + text + "' is not a valid integer value");
  return *value;
}

}  // namespace scores
