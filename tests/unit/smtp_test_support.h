#pragma once
// Helpers shared by the e-mail tests: a temporary directory and running the
// system's Python on a script.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace smtp_test {

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tiberlund-mail-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  bool ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `python3 script args...` and waits for it; the exit status, or -1 when
// it could not run. Its standard output goes to `outputFile`, its standard
// error to `outputFile` + ".err".
inline int runPython(const std::filesystem::path& script, const std::vector<std::string>& args,
                     const std::filesystem::path& outputFile) {
  std::ostringstream command;
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  command << quote(TIBERLUND_PYTHON) << ' ' << quote(script.string());
  for (const auto& a : args) command << ' ' << quote(a);
  command << " >" << quote(outputFile.string()) << " 2>" << quote(outputFile.string() + ".err");
  const int status = std::system(command.str().c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace smtp_test
