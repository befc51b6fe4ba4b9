// Fuzzes the score file through its file wrapper: the fuzzer's bytes are
// written as data/score.dat of a private directory and read with
// readScoreFile, which must give the lines of the text; each line shown on a
// label is valid UTF-8. The lines are then stored back with writeScoreFile,
// with the score file as a plain file, a hard link, a symbolic link or a
// dangling one, and beside a temporary file of a killed save (picked by the
// first byte): the file then holds exactly the lines with CR LF, every link
// reaches the new text and nothing else is left in the directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "scores/score_file.h"
#include "scores/score_text.h"
#include "ui/error.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A directory of our own for the whole run, on a memory file system where
// there is one (flushing to disk then costs nothing).
const std::string& workDir() {
  static const std::string dir = [] {
    std::string pattern =
        std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/score-fuzz-XXXXXX";
    check(::mkdtemp(pattern.data()) != nullptr);
    return pattern;
  }();
  return dir;
}

void writeRaw(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  check(fd >= 0);
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::string readRaw(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  check(fd >= 0);
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  check(d != nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(d);
  return names;
}

void clear(const std::string& dir) {
  for (const std::string& name : entries(dir)) check(::unlink((dir + "/" + name).c_str()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t layout = data[0] % 5;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string dir = workDir();
  clear(dir);
  const std::string path = dir + "/score.dat";
  writeRaw(path, bytes);

  std::vector<std::string> body = {"old"};
  scores::readScoreFile(path, body);
  check(body == scores::splitScoreText(bytes));
  for (const std::string& line : body) {
    const std::string shown = scores::shownScoreLine(line);
    check(scores::isValidUtf8(shown));
    if (scores::isValidUtf8(line)) check(shown == line);
  }

  std::set<std::string> expected = {"score.dat"};
  std::string written = path;
  switch (layout) {
    case 0:
      break;
    case 1:  // a hard link beside it
      check(::link(path.c_str(), (dir + "/other.dat").c_str()) == 0);
      expected.insert("other.dat");
      written = dir + "/other.dat";
      break;
    case 2:  // the score file is a link to the real one
      check(::rename(path.c_str(), (dir + "/real.dat").c_str()) == 0);
      check(::symlink("real.dat", path.c_str()) == 0);
      expected.insert("real.dat");
      written = dir + "/real.dat";
      break;
    case 3:  // a link to a file that is not there yet
      check(::unlink(path.c_str()) == 0);
      check(::symlink("made.dat", path.c_str()) == 0);
      expected.insert("made.dat");
      written = dir + "/made.dat";
      break;
    case 4:  // the temporary file of a killed save
      writeRaw(dir + "/.score.dat.saving-k1lled", bytes.substr(0, bytes.size() / 2));
      break;
  }
  if (body.empty()) body.push_back("0");
  body[0] = std::to_string(static_cast<int>(size) * 50);
  scores::writeScoreFile(path, body);
  const std::string text = scores::joinScoreLines(body);
  check(readRaw(path) == text);
  check(readRaw(written) == text);
  check(entries(dir) == expected);

  std::vector<std::string> again;
  scores::readScoreFile(path, again);
  // A line that held a NUL was cut there when it was read: what is read
  // back is what was written.
  check(again == scores::splitScoreText(text));
  check(again == body);
  return 0;
}
