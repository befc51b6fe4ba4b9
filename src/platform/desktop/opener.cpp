#include "platform/desktop/opener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

// The window's thread, for as long as the opener lives: a watch that ends
// after it tells nobody.
struct XdgOpener::Shared {
  std::mutex mutex;
  ui::WindowThread* window = nullptr;
};

XdgOpener::XdgOpener(ui::WindowThread* window) : shared_(std::make_shared<Shared>()) {
  shared_->window = window;
}

XdgOpener::~XdgOpener() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->window = nullptr;
}

namespace {

// The byte the watcher writes: the opener ran and ended well, or not.
constexpr char kOpened = 0, kFailed = 1;

// In the watcher (a forked child): starts the opener, waits for it and
// writes how it ended to `answer`. Only calls that are safe after a fork.
[[noreturn]] void watch(char* program, char* const argv[],
                        const posix_spawn_file_actions_t& actions, const posix_spawnattr_t& attr,
                        int answer) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);  // nobody reads any more: no matter
  pid_t opener = 0;
  char how = kFailed;
  if (posix_spawnp(&opener, program, &actions, &attr, argv, environ) == 0) {
    int status = 0;
    while (waitpid(opener, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) how = kOpened;
  }
  [[maybe_unused]] const ssize_t n = ::write(answer, &how, 1);
  _exit(0);
}

// Waits (on a thread of its own) for the watcher's word, at most kAnswerMs.
void awaitAnswer(int fd, std::shared_ptr<XdgOpener::Shared> shared, std::function<void()> failed) {
  pollfd p{fd, POLLIN, 0};
  char how = kOpened;
  while (::poll(&p, 1, XdgOpener::kAnswerMs) < 0 && errno == EINTR) {
  }
  if ((p.revents & POLLIN) != 0 && ::read(fd, &how, 1) != 1) how = kOpened;
  ::close(fd);
  if (how != kFailed || !failed) return;
  const std::lock_guard<std::mutex> lock(shared->mutex);
  if (shared->window) shared->window->post(std::move(failed));
}

}  // namespace

void XdgOpener::open(const std::string& address, std::function<void()> failed) {
  // Everything the intermediate child needs is ready before the fork.
  char program[] = "xdg-open";
  std::string arg = address;
  char* argv[] = {program, arg.data(), nullptr};
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    ::close(answer[0]);
    ::close(answer[1]);
    return;
  }
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    ::close(answer[0]);
    ::close(answer[1]);
    return;
  }
  // The opener must not die with our process group's signals, nor inherit
  // a blocked signal mask from the game's threads.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

  pid_t middle = fork();
  if (middle == 0) {
    // The watcher, the opener and the browser it may start get nothing of
    // ours but the three standard streams; the watcher also its answer's
    // end (close-on-exec: the opener does not get it).
    const int kept = answer[1] == 3 || ::dup3(answer[1], 3, O_CLOEXEC) == 3 ? 3 : -1;
    if (close_range(4, ~0u, 0) != 0)
      for (int fd = 4, last = int(std::min(sysconf(_SC_OPEN_MAX), 65536L)); fd < last; ++fd)
        ::close(fd);
    // The watcher runs on alone, not our child: no zombie of ours.
    if (fork() == 0) watch(program, argv, actions, attr, kept);
    _exit(0);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(answer[1]);
  if (middle < 0) {
    ::close(answer[0]);
    return;
  }
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  try {
    std::thread(awaitAnswer, answer[0], shared_, std::move(failed)).detach();
  } catch (const std::system_error&) {
    ::close(answer[0]);  // no thread to be had: nobody hears how it went
  }
}

}  // namespace platform
