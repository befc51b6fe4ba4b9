#include "platform/loop/long_work.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// How often the window's events are looked at while the work runs.
constexpr int kPumpMs = 15;

class EventFd {
 public:
  EventFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;
  ~EventFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void signal() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
  }
  // Waits at most `ms` for the signal.
  bool wait(int ms) const {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, ms);
    return ready > 0;
  }

 private:
  int fd_;
};

}  // namespace

void WindowLongWork::run(const std::function<void(int cancelFd)>& work) {
  const EventFd cancel;
  const EventFd done;
  if (cancel.get() < 0 || done.get() < 0) {
    work(-1);
    return;
  }
  std::exception_ptr failure;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        work(cancel.get());
      } catch (...) {
        failure = std::current_exception();
      }
      done.signal();
    });
  } catch (const std::system_error&) {
    work(-1);  // no thread to be had: the window waits, as it did
    return;
  }

  bool cancelled = false;
  if (window_.update) window_.update();
  while (!done.wait(kPumpMs)) {
    // Only the window's own events and the quit request are taken from the
    // queue; clicks, keys and motions stay there for the game.
    SDL_PumpEvents();
    bool closeRequested = false;
    bool exposed = false;
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) closeRequested = true;
    const std::uint32_t id = window_.id ? window_.id() : 0;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
      if (id == 0 || ev.window.windowID != id) continue;
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          exposed = true;
          break;
        default:
          break;
      }
    }
    if (closeRequested && !cancelled) {
      cancelled = true;
      cancel.signal();
      if (window_.close) window_.close();
    }
    if (exposed && !cancelled && window_.repaint) window_.repaint();
    if (!cancelled && window_.update) window_.update();
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace platform
