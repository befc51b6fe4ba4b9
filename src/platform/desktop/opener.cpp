#include "platform/desktop/opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace platform {

void XdgOpener::open(const std::string& address) {
  // Everything the intermediate child needs is ready before the fork.
  char program[] = "xdg-open";
  std::string arg = address;
  char* argv[] = {program, arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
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
    // The opener, and the browser it may start, get nothing of ours but the
    // three standard streams.
    if (close_range(3, ~0u, 0) != 0)
      for (int fd = 3, last = int(std::min(sysconf(_SC_OPEN_MAX), 65536L)); fd < last; ++fd)
        ::close(fd);
    pid_t opener = 0;
    int rc = posix_spawnp(&opener, program, &actions, &attr, argv, environ);
    _exit(rc == 0 ? 0 : 127);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (middle < 0) return;
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace platform
