#pragma once
// Long work (the e-mail's exchange) on a thread of its own while the window
// goes on: what changed is drawn, exposures are repainted, and a close
// request (the window's close, or SDL_QUIT, which SIGTERM becomes) cancels
// the work and closes the form.
// Input and the game's timer ticks stay queued until the work is over.
#include <cstdint>
#include <functional>

#include "ui/services.h"

namespace platform {

class WindowLongWork : public ui::LongWork {
 public:
  struct Window {
    std::function<std::uint32_t()> id;  // the game window's SDL id (0: none yet)
    std::function<void()> repaint;      // draws the window now
    std::function<void()> close;        // marks the form closed
    // Draws what changed since the last frame, if anything (what the
    // handler that runs the work showed before it: a note): as the work
    // starts and then while it runs.
    std::function<void()> update;
  };
  explicit WindowLongWork(Window window) : window_(std::move(window)) {}

  void run(const std::function<void(int cancelFd)>& work) override;

 private:
  Window window_;
};

}  // namespace platform
