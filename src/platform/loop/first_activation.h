#pragma once
// The game's first activation: run once, when its window is first shown or
// first gets the focus, whichever comes first.
#include <functional>
#include <utility>

namespace platform {

class FirstActivation {
 public:
  FirstActivation() = default;
  explicit FirstActivation(std::function<void()> activate) : activate_(std::move(activate)) {}
  // The window was shown or got the focus.
  void operator()() {
    if (done_) return;
    done_ = true;
    if (activate_) activate_();
  }

 private:
  std::function<void()> activate_;
  bool done_ = false;
};

}  // namespace platform
