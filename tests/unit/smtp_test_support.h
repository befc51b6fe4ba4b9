#pragma once
// Helpers shared by the e-mail tests: a temporary directory, running the
// system's Python on a script, and a real SMTP server on loopback.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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

// A real SMTP server: Python's aiosmtpd on a free loopback port, which
// records every message it takes.

inline const char kRecordingServer[] = R"PY(
import asyncio, os, signal, sys
from aiosmtpd.smtp import SMTP

record_path, port_path = sys.argv[1], sys.argv[2]
refuse = sys.argv[3:] == ['refuse']

def hexed(text):
    return (text.encode('utf-8', 'surrogateescape') if isinstance(text, str) else text).hex() or '-'

class Recorder:
    async def handle_DATA(self, server, session, envelope):
        with open(record_path, 'a') as out:
            out.write('message\n')
            out.write('helo %s\n' % hexed(session.host_name))
            out.write('from %s\n' % hexed(envelope.mail_from))
            out.write('rcpt %s\n' % hexed(','.join(envelope.rcpt_tos)))
            out.write('options %s\n' % hexed(' '.join(envelope.mail_options)))
            out.write('content %s\n' % hexed(envelope.original_content))
        return '250 Message accepted'

class Refuser(Recorder):
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        return '550 5.7.1 No scores wanted here'

async def main():
    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    server = await loop.create_server(lambda: SMTP(Refuser() if refuse else Recorder()), '127.0.0.1', 0)
    with open(port_path + '.tmp', 'w') as out:
        out.write(str(server.sockets[0].getsockname()[1]))
    os.rename(port_path + '.tmp', port_path)
    await stop.wait()
    server.close()
    await server.wait_closed()

asyncio.run(main())
)PY";

// Runs the recording server for one scope; one that refuses takes no
// recipient, so no message either.
class RecordingServer {
 public:
  enum class Mode { Accept, Refuse };
  explicit RecordingServer(const std::filesystem::path& dir, Mode mode = Mode::Accept)
      : record_(dir / "record.txt"), portFile_(dir / "port") {
    const auto script = dir / "server.py";
    const auto log = dir / "server.log";
    smtp_test::writeFile(script, kRecordingServer);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> args = {TIBERLUND_PYTHON, script.string(), record_.string(),
                                     portFile_.string()};
    if (mode == Mode::Refuse) args.push_back("refuse");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, TIBERLUND_PYTHON, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Wait until it listens (or gives up); generous, as a loaded machine may be slow.
    for (int i = 0; pid_ > 0 && i < 3000 && !std::filesystem::exists(portFile_); ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (std::filesystem::exists(portFile_)) port_ = smtp_test::readFile(portFile_);
    log_ = log;
  }
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;
  ~RecordingServer() { stop(); }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  const std::string& port() const { return port_; }
  std::string log() const { return smtp_test::readFile(log_); }

  // Every recorded message as its fields (helo, from, rcpt, options, content).
  std::vector<std::map<std::string, std::string>> messages() const {
    std::vector<std::map<std::string, std::string>> result;
    std::istringstream in(smtp_test::readFile(record_));
    std::string key, value;
    while (in >> key) {
      if (key == "message") {
        result.emplace_back();
      } else if (in >> value && !result.empty()) {
        std::string bytes;
        for (std::size_t i = 0; value != "-" && i + 1 < value.size(); i += 2) {
          bytes += static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16));
        }
        result.back()[key] = bytes;
      }
    }
    return result;
  }

 private:
  std::filesystem::path record_, portFile_, log_;
  pid_t pid_ = -1;
  std::string port_;
};

}  // namespace smtp_test
