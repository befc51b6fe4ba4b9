#pragma once
// Long work (the e-mail's exchange) on a thread of its own while the window
// goes on: what changed is drawn, exposures are repainted, and a close
// request (the window's close, or SDL_QUIT, which SIGTERM becomes) cancels
// the work and closes the form. Escape, or a press on the control that stops
// the work, cancels it and leaves the form open.
//
// The close requests are caught as SDL queues them (an event watch, which
// SDL calls for every event it queues, whichever thread queues it), so none
// is missed however the events are later taken from the queue. Keys pressed
// while the work runs are dropped (a gamepad's buttons too); clicks and the
// game's timer ticks stay queued until the work is over.
#include <SDL.h>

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
    // The control a press at a point of the window (SDL's coordinates, in
    // device pixels) goes to; null: none.
    std::function<const ui::Control*(int x, int y)> at;
  };
  explicit WindowLongWork(Window window) : window_(std::move(window)) {}

  void run(const std::function<void(int cancelFd)>& work, const ui::Control* stop) override;

 private:
  Window window_;
};

// Whether the event is a key's press or release, as SDL tells it or as the X
// server does (an SDL_SYSWMEVENT).
bool isKeyEvent(const SDL_Event& ev);

}  // namespace platform
