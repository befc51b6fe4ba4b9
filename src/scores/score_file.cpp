#include "scores/score_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ui/error.h"

namespace scores {

namespace {

SaveStepHook saveStepHook = nullptr;

void step(const char* name) {
  if (saveStepHook != nullptr) saveStepHook(name);
}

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

// The file a path leads to through symbolic links (the path itself when it is
// no link), whether or not that file exists; nullopt for a loop of links or
// a path that cannot be looked at.
std::optional<std::string> linkTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) return target;
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) return target;
    std::string link(256, '\0');
    for (;;) {
      const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
      if (n < 0) return std::nullopt;
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      if (link.size() >= 65536) return std::nullopt;
      link.resize(link.size() * 2);
    }
    if (link.empty()) return std::nullopt;
    if (link[0] == '/') {
      target = link;
    } else {
      const std::size_t slash = target.rfind('/');
      target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
    }
  }
  return std::nullopt;
}

// A save writes its new text to "." + the file's name + kSaveMark + six
// letters or digits, beside the file, and holds an exclusive lock on it until
// it is renamed; such a file that nobody holds was left by a save that was
// killed.
constexpr std::string_view kSaveMark = ".saving-";

bool isLeftoverName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary files of killed saves of `base` in `dir`: regular
// files of the save's pattern that no running save holds. Best effort: what
// cannot be removed stays.
void removeLeftovers(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  const std::string prefix = "." + base + std::string(kSaveMark);
  while (const dirent* e = ::readdir(d)) {
    if (!isLeftoverName(e->d_name, prefix)) continue;
    Fd fd(
        ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat held {};
    if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save is writing it
    // Still the same file under that name (a finished save renamed it away)?
    struct stat named {};
    if (::fstatat(::dirfd(d), e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      ::unlinkat(::dirfd(d), e->d_name, 0);
    }
  }
  ::closedir(d);
}

// Creates and locks the temporary file of a save; -1 with errno set when the
// directory refuses it.
int makeTemporaryFile(std::string& tempPath, const std::string& dir, const std::string& base) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    tempPath = dir + "." + base + std::string(kSaveMark) + "XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat st {};
    // Another save's clean-up may have taken it between its making and the
    // lock: then it has no name any more.
    if (locked == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

bool refusedByDirectory(int error) { return error == EACCES || error == EPERM || error == EROFS; }

enum class Replace { Done, NotHere, Failed };

// Writes the text to a temporary file beside the target, flushes it to disk
// and renames it over the target, which stays whole until then. `old` is the
// target's status when it exists: its permission bits and owner are kept.
// NotHere when the directory takes no new file or no rename, or the owner
// cannot be kept; nothing is left behind then.
Replace replaceFile(const std::string& dir, const std::string& base, const std::string& target,
                    const struct stat* old, const std::string& text) {
  std::string tempPath;
  Fd fd(makeTemporaryFile(tempPath, dir, base));
  if (fd.get() < 0) return refusedByDirectory(errno) ? Replace::NotHere : Replace::Failed;
  const auto giveUp = [&](Replace result) {
    ::unlink(tempPath.c_str());
    return result;
  };
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : (0666 & ~currentUmask());
  if (::fchmod(fd.get(), mode) != 0) return giveUp(Replace::Failed);
  if (old != nullptr) {
    // Only root can give the file to another owner; anyone else keeps the
    // owner only when it is already theirs.
    [[maybe_unused]] const int ignored = ::fchown(fd.get(), old->st_uid, old->st_gid);
    struct stat made {};
    if (::fstat(fd.get(), &made) != 0) return giveUp(Replace::Failed);
    if (made.st_uid != old->st_uid || made.st_gid != old->st_gid) return giveUp(Replace::NotHere);
  }
  if (!writeAll(fd.get(), text)) return giveUp(Replace::Failed);
  if (::fsync(fd.get()) != 0) return giveUp(Replace::Failed);
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    return giveUp(refusedByDirectory(errno) ? Replace::NotHere : Replace::Failed);
  }
  // The rename is done; closing releases the lock. Make the rename itself
  // durable; the new file is complete either way.
  fd.close();
  Fd dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
  return Replace::Done;
}

// Writes the text over the existing file itself: opened without emptying,
// the whole text written from its start, cut to the text's length, flushed
// to disk. Space is asked for first, so that a full disk fails before a byte
// of the old text is overwritten where the file system can tell. `touched`
// tells, after a failure, whether the file may have been changed.
bool writeInPlace(const std::string& target, const std::string& text, bool* touched = nullptr) {
  if (touched != nullptr) *touched = false;
  Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto size = static_cast<off_t>(text.size());
  if (size > st.st_size && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return false;
  }
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) return false;
  if (touched != nullptr) *touched = true;
  if (!writeAll(fd.get(), text)) return false;
  step("written in place");
  if (::ftruncate(fd.get(), size) != 0) return false;
  step("cut in place");
  if (::fsync(fd.get()) != 0) return false;
  step("synced in place");
  return fd.close();
}

// The side copy of a save in place: "." + the file's name + kSideMark.
constexpr std::string_view kSideMark = ".finishing";

std::string sideCopyPath(const std::string& dir, const std::string& base) {
  return dir + "." + base + std::string(kSideMark);
}

void syncDirectory(const std::string& dir) {
  Fd dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
}

enum class InPlace { Done, NoSideCopy, Failed };

// Writes the text in place behind a side copy: the complete text first goes
// to a temporary file, flushed, then named as the side copy (only a
// complete copy has that name), then the file is written in place and the
// side copy removed. The lock on the temporary file stays on the side copy
// until then, so that no other reader finishes it meanwhile. NoSideCopy when
// the directory takes no new file or no rename; nothing is left behind then.
InPlace writeInPlaceWithSideCopy(const std::string& dir, const std::string& base,
                                 const std::string& target, const std::string& text) {
  std::string tempPath;
  Fd fd(makeTemporaryFile(tempPath, dir, base));
  if (fd.get() < 0) return refusedByDirectory(errno) ? InPlace::NoSideCopy : InPlace::Failed;
  step("side copy made");
  const auto giveUp = [&](InPlace result) {
    ::unlink(tempPath.c_str());
    return result;
  };
  if (!writeAll(fd.get(), text)) return giveUp(InPlace::Failed);
  step("side copy written");
  if (::fsync(fd.get()) != 0) return giveUp(InPlace::Failed);
  step("side copy synced");
  const std::string side = sideCopyPath(dir, base);
  if (::rename(tempPath.c_str(), side.c_str()) != 0) {
    return giveUp(refusedByDirectory(errno) ? InPlace::NoSideCopy : InPlace::Failed);
  }
  syncDirectory(dir);
  step("side copy named");
  bool touched = false;
  if (!writeInPlace(target, text, &touched)) {
    // A file that may be half written keeps the side copy, for the next
    // reading or save to finish; one that was not touched stays as it was.
    if (!touched) {
      ::unlink(side.c_str());
      syncDirectory(dir);
    }
    return InPlace::Failed;
  }
  ::unlink(side.c_str());
  syncDirectory(dir);
  step("side copy removed");
  return InPlace::Done;
}

// The file a score path leads to, split into its directory (with its slash,
// or empty) and its name; nullopt when the links cannot be followed.
struct Place {
  std::string target, dir, base;
};
std::optional<Place> placeOf(const std::string& path) {
  const std::optional<std::string> found = linkTarget(path);
  if (!found) return std::nullopt;
  Place p;
  p.target = *found;
  const std::size_t slash = p.target.rfind('/');
  p.dir = slash == std::string::npos ? std::string() : p.target.substr(0, slash + 1);
  p.base = slash == std::string::npos ? p.target : p.target.substr(slash + 1);
  if (p.base.empty()) return std::nullopt;
  return p;
}

void finishSideCopy(const Place& place) {
  const std::string side = sideCopyPath(place.dir, place.base);
  Fd fd(::open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return;
  struct stat held {};
  if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return;
  if (held.st_size < 0 || static_cast<std::uint64_t>(held.st_size) > 2 * kMaxScoreTextBytes) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;  // a save is writing it
  struct stat named {};
  if (::lstat(side.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino) {
    return;  // finished meanwhile by another
  }
  std::string text;
  try {
    text.resize(static_cast<std::size_t>(held.st_size));
  } catch (const std::bad_alloc&) {
    return;
  }
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    got += static_cast<std::size_t>(n);
  }
  struct stat st {};
  if (::stat(place.target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (!writeInPlace(place.target, text)) return;
  ::unlink(side.c_str());
  syncDirectory(place.dir);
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

void finishScoreSave(const std::string& path) {
  if (path.empty()) return;
  if (const std::optional<Place> place = placeOf(path)) finishSideCopy(*place);
}

void setSaveStepHook(SaveStepHook hook) { saveStepHook = hook; }

void readScoreFile(const std::string& path, std::vector<std::string>& body) {
  const auto fail = [&path]() { throw ui::Error("Cannot open file " + path); };
  finishScoreSave(path);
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

  // A score file reached through symbolic links is written where they lead,
  // so the links stay; a link that leads nowhere yet is where the file is made.
  const std::optional<Place> place = placeOf(path);
  if (!place) fail();
  const std::string& target = place->target;
  const std::string& dir = place->dir;
  const std::string& base = place->base;

  struct stat st {};
  bool exists = false;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || isReadOnly(st)) fail();
    exists = true;
  } else if (errno != ENOENT) {
    fail();
  }

  const std::string text = joinScoreLines(body);
  removeLeftovers(dir, base);
  // A save killed half way is finished first: its side copy must not
  // outlive this save and be finished over it later.
  finishSideCopy(*place);
  // Replacing the file would cut its other hard links from the new scores.
  if (!exists || st.st_nlink <= 1) {
    switch (replaceFile(dir, base, target, exists ? &st : nullptr, text)) {
      case Replace::Done:
        return;
      case Replace::Failed:
        fail();
        break;
      case Replace::NotHere:
        if (!exists) fail();  // a directory that takes no new file cannot hold a new score file
        break;
    }
  }
  switch (writeInPlaceWithSideCopy(dir, base, target, text)) {
    case InPlace::Done:
      return;
    case InPlace::Failed:
      fail();
      break;
    case InPlace::NoSideCopy:
      // A directory that takes no new file: in place alone.
      if (!writeInPlace(target, text)) fail();
      break;
  }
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
