#pragma once
// Work posted to the window's thread from other threads (the solver's
// answers): kept in a queue, and the event loop woken by an SDL user event
// to run it between other events.
#include <SDL.h>

#include <deque>
#include <functional>
#include <mutex>

#include "ui/services.h"

namespace platform {

class WindowPoster : public ui::WindowThread {
 public:
  WindowPoster() : wake_(SDL_RegisterEvents(1)) {}
  // Thread-safe. Wakes the event loop when the queue was empty.
  void post(std::function<void()> work) override;
  // On the window's thread: runs what has been posted so far, in order; an
  // exception goes to `failed`.
  void run(const std::function<void(const char* what)>& failed);
  // The event type that wakes the loop ((Uint32)-1 when SDL had none left).
  Uint32 wakeType() const { return wake_; }

 private:
  const Uint32 wake_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace platform
