#include "platform/loop/window_thread.h"

#include "ui/error.h"

namespace platform {

void WindowPoster::post(std::function<void()> work) {
  bool first;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    first = queue_.empty();
    queue_.push_back(std::move(work));
  }
  // One wake-up for a batch: the loop runs the whole queue. When the wake-up
  // is lost (the error box's loop takes every event), the loop still runs
  // the queue at its next turn.
  if (first && wake_ != static_cast<Uint32>(-1)) {
    SDL_Event ev{};
    ev.type = wake_;
    SDL_PushEvent(&ev);
  }
}

void WindowPoster::run(const std::function<void(const char* what)>& failed) {
  std::deque<std::function<void()>> now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now.swap(queue_);
  }
  for (const auto& work : now) ui::runTellingFailure(failed, work);
}

}  // namespace platform
