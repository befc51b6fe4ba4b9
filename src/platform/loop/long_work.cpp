#include "platform/loop/long_work.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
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
  // Safe from any thread.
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

// Hears the close requests as SDL queues them, on whichever thread: the
// cancel is signalled there and then, whoever takes the event from the queue
// later and whenever.
class CloseWatch {
 public:
  CloseWatch(const EventFd& cancel, std::uint32_t windowId) : cancel_(cancel), windowId_(windowId) {
    SDL_AddEventWatch(&CloseWatch::watch, this);
  }
  ~CloseWatch() { SDL_DelEventWatch(&CloseWatch::watch, this); }
  CloseWatch(const CloseWatch&) = delete;
  CloseWatch& operator=(const CloseWatch&) = delete;

  bool requested() const { return requested_.load(); }

 private:
  static int watch(void* self, SDL_Event* ev) {
    auto& w = *static_cast<CloseWatch*>(self);
    const bool close = ev->type == SDL_QUIT ||
                       (ev->type == SDL_WINDOWEVENT && ev->window.event == SDL_WINDOWEVENT_CLOSE &&
                        (w.windowId_ == 0 || ev->window.windowID == w.windowId_));
    if (close && !w.requested_.exchange(true)) w.cancel_.signal();
    return 0;
  }

  const EventFd& cancel_;
  const std::uint32_t windowId_;
  std::atomic<bool> requested_{false};
};

// What the window's queue holds while the work runs: keys are dropped,
// Escape and a press on the stop control end the work, the rest waits.
class QueueSift {
 public:
  QueueSift(const EventFd& cancel, std::uint32_t windowId, const ui::Control* stop,
            const std::function<const ui::Control*(int, int)>& at)
      : cancel_(cancel), windowId_(windowId), stop_(stop), at_(at) {}

  // Takes what is not to wait out of the queue (on the window's thread).
  void sift() { SDL_FilterEvents(&QueueSift::keep, this); }
  bool stopped() const { return stopped_; }

 private:
  static int keep(void* self, SDL_Event* ev) { return static_cast<QueueSift*>(self)->keeps(*ev); }

  int keeps(const SDL_Event& ev) {
    // A gamepad's button is a key too; its release stays, for the pad's
    // idea of what is held.
    if (ev.type == SDL_CONTROLLERBUTTONDOWN) return 0;
    if (isKeyEvent(ev)) {
      if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_ESCAPE && ours(ev.key.windowID))
        stop();
      return 0;
    }
    if (ev.type == SDL_MOUSEBUTTONDOWN && stop_ && at_ && ours(ev.button.windowID) &&
        at_(ev.button.x, ev.button.y) == stop_) {
      stop();
      heldButton_ = ev.button.button;
      return 0;
    }
    if (ev.type == SDL_MOUSEBUTTONUP && heldButton_ != 0 && ev.button.button == heldButton_) {
      heldButton_ = 0;  // the press went: its release goes too
      return 0;
    }
    return 1;
  }
  bool ours(std::uint32_t id) const { return windowId_ == 0 || id == windowId_; }
  void stop() {
    if (!stopped_) cancel_.signal();
    stopped_ = true;
  }

  const EventFd& cancel_;
  const std::uint32_t windowId_;
  const ui::Control* const stop_;
  const std::function<const ui::Control*(int, int)>& at_;
  bool stopped_ = false;
  std::uint8_t heldButton_ = 0;
};

}  // namespace

bool isKeyEvent(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT:
      return true;
    case SDL_SYSWMEVENT:
      if (ev.syswm.msg && ev.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const int type = ev.syswm.msg->msg.x11.event.type;
        return type == KeyPress || type == KeyRelease;
      }
      return false;
    default:
      return false;
  }
}

void WindowLongWork::run(const std::function<void(int cancelFd)>& work, const ui::Control* stop) {
  const EventFd cancel;
  const EventFd done;
  if (cancel.get() < 0 || done.get() < 0) {
    work(-1);
    return;
  }
  const std::uint32_t id = window_.id ? window_.id() : 0;
  // From before the thread starts: a close queued from now on cancels it.
  const CloseWatch closing(cancel, id);
  QueueSift queue(cancel, id, stop, window_.at);
  bool closed = false;
  bool exposed = false;
  // Takes the window's own events and the quit request from the queue (one
  // that came before the work and still waits there counts too); clicks and
  // motions stay there for the game.
  const auto look = [&] {
    SDL_PumpEvents();
    queue.sift();
    bool closeAsked = closing.requested();
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) closeAsked = true;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
      if (id == 0 || ev.window.windowID != id) continue;
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) closeAsked = true;
      exposed = exposed || ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
    }
    if (closeAsked && !closed) {
      closed = true;
      cancel.signal();
      if (window_.close) window_.close();
    }
  };
  look();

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

  if (!closed && window_.update) window_.update();
  for (;;) {
    const bool over = done.wait(kPumpMs);
    look();  // also once the work is over: keys pressed meanwhile go
    if (over) break;
    if (exposed && !closed && window_.repaint) window_.repaint();
    exposed = false;
    if (!closed && window_.update) window_.update();
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace platform
