// The desktop opener: xdg-open found through PATH, the address as its one
// argument, no waiting and no zombie left behind.
#include "platform/desktop/opener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ui/services.h"

namespace fs = std::filesystem;

namespace {

// Checks how XdgOpener starts its helper by putting a script of the tests' own in its place. SetUp
// writes that script as xdg-open into a fresh temporary directory and puts it first on PATH; the
// script reports back through files named after TIB_OPENER_OUT. A test that expects a report sets
// that variable before open() and then polls for the file, since open() does not wait. TearDown
// puts PATH back and removes the directory.
class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tib-opener-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directory(dir_ / "bin");
    // The stand-in writes its arguments (NUL-separated) and its pid, then
    // stays until it is stopped (or 20 s pass).
    std::ofstream s(dir_ / "bin" / "xdg-open");
    // Each report is written under a .tmp name and then renamed, so waitForFile, which looks only
    // for existence, cannot catch one half written.
    s << "#!/bin/sh\n"
         "out=\"$TIB_OPENER_OUT\"\n"
         "echo $$ > \"$out.pid.tmp\"; mv \"$out.pid.tmp\" \"$out.pid\"\n"
         "for a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"$out.tmp\"; mv \"$out.tmp\" "
         "\"$out\"\n"
         "i=0; while [ ! -e \"$out.release\" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n";
    s.close();
    fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("TIB_OPENER_OUT");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static bool waitForFile(const fs::path& p) {
    for (int i = 0; i < 1000 && !fs::exists(p); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(p);
  }
  // Only text closed by a NUL counts: an address split at its space would show up as two entries
  // instead of one.
  static std::vector<std::string> readArgs(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i] == '\0') {
        out.push_back(all.substr(start, i - start));
        start = i + 1;
      }
    return out;
  }
  // waitpid gives 0 while a child still runs and a pid for one that has ended, so either counts as
  // left; -1 with ECHILD means this process has no child at all.
  static bool noChildLeft() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
  }
  fs::path dir_;
  std::string oldPath_;
};

TEST_F(OpenerTest, PassesTheAddressAsOneArgumentWithoutWaitingOrZombies) {
  const std::vector<std::string> addresses = {
      "https://quillon-games.example.org/",
      "Manual.html",
      "https://example.org/a b?x=1&y='2'\"; $(touch pwned) `id` | cat",
      "-n --help",
  };
  int n = 0;
  for (const std::string& address : addresses) {
    fs::path out = dir_ / ("args" + std::to_string(n++));
    setenv("TIB_OPENER_OUT", out.c_str(), 1);
    platform::XdgOpener().open(address, {});
    // Returned with the opener not reaped by us, nor left for us to reap.
    EXPECT_TRUE(noChildLeft()) << address;
    ASSERT_TRUE(waitForFile(out)) << "the stand-in xdg-open did not run for " << address;
    EXPECT_EQ(readArgs(out), std::vector<std::string>{address});
    ASSERT_TRUE(waitForFile(out.string() + ".pid"));
    pid_t pid = 0;
    std::ifstream(out.string() + ".pid") >> pid;
    EXPECT_EQ(kill(pid, 0), 0) << "open() returned only after xdg-open had ended";
    kill(pid, SIGTERM);  // done with this stand-in
  }
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(OpenerTest, TheOpenerGetsOnlyTheStandardStreams) {
  // A stand-in that lists the descriptors it was started with, and a
  // descriptor of ours left open without close-on-exec, as a library might.
  std::ofstream s(dir_ / "bin" / "xdg-open");
  s << "#!/usr/bin/python3\n"
       "import os\n"
       "fds = []\n"
       "for name in os.listdir('/proc/self/fd'):\n"
       "    try:\n"
       "        fds.append((int(name), os.readlink('/proc/self/fd/' + name)))\n"
       "    except OSError:\n"
       "        pass  # the listing's own descriptor, closed by now\n"
       "out = os.environ['TIB_OPENER_OUT']\n"
       "with open(out + '.tmp', 'w') as f:\n"
       "    f.writelines(f'{fd} {target}\\n' for fd, target in sorted(fds))\n"
       "os.rename(out + '.tmp', out)\n";
  s.close();
  const fs::path out = dir_ / "fds";
  setenv("TIB_OPENER_OUT", out.c_str(), 1);
  const int leaked = ::open((dir_ / "bin" / "xdg-open").c_str(), O_RDONLY);
  ASSERT_GE(leaked, 3);
  platform::XdgOpener().open("https://example.org/", {});
  ::close(leaked);
  ASSERT_TRUE(waitForFile(out)) << "the stand-in xdg-open did not run";
  std::ifstream in(out);
  std::vector<int> fds;
  std::string listing, line;
  while (std::getline(in, line)) {
    fds.push_back(std::stoi(line));
    listing += line + "; ";
  }
  EXPECT_EQ(fds, (std::vector<int>{0, 1, 2})) << listing;
}

// Keeps what is posted to the window's thread.
class Posted : public ui::WindowThread {
 public:
  void post(std::function<void()> work) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    work_.push_back(std::move(work));
  }
  // Waits for `n` posts (at most 20 s); runs them; how many there were.
  std::size_t runAfter(std::size_t n) {
    for (int i = 0; i < 2000 && count() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::function<void()>> work;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      work.swap(work_);
    }
    for (auto& w : work) w();
    return work.size();
  }

 private:
  std::size_t count() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return work_.size();
  }
  std::mutex mutex_;
  std::vector<std::function<void()>> work_;
};

// The standard error of this process goes to a file while it lives.
class CapturedStderr {
 public:
  explicit CapturedStderr(const fs::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~CapturedStderr() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::string text() const {
    std::ifstream in(file_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path file_;
  int saved_ = -1;
};

// A desktop with no browser: xdg-open says so at length and fails; or there
// is no xdg-open at all. The failure comes to the window's thread, and
// nothing of it to the terminal.
TEST_F(OpenerTest, AnOpenerThatFailsIsToldOnTheWindowsThreadAndKeepsQuiet) {
  std::ofstream s(dir_ / "bin" / "xdg-open");
  s << "#!/bin/sh\n"
       "if [ \"$1\" = fine ]; then exit 0; fi\n"
       "for i in 1 2 3 4 5; do echo \"xdg-open: no method available for opening '$1'\" >&2; done\n"
       "echo 'noise on stdout'\n"
       "exit 3\n";
  s.close();
  Posted window;
  int told = 0;
  CapturedStderr captured(dir_ / "stderr");
  {
    platform::XdgOpener opener(&window);
    opener.open("fine", [&] { ++told; });
    opener.open("https://example.org/", [&] { ++told; });
    EXPECT_EQ(window.runAfter(1), 1u) << "only the failure is told";
    EXPECT_EQ(told, 1);
    setenv("PATH", (dir_ / "nothing-here").c_str(), 1);  // no xdg-open at all
    opener.open("https://example.org/", [&] { ++told; });
    EXPECT_EQ(window.runAfter(1), 1u);
    EXPECT_EQ(told, 2);
  }
  captured.restore();
  EXPECT_EQ(captured.text(), "");
  EXPECT_TRUE(noChildLeft());
}

}  // namespace
