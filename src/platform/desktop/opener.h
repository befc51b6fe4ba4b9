#pragma once
// Opens a web address or a file with the desktop's opener, xdg-open.
#include <functional>
#include <memory>
#include <string>

#include "ui/services.h"

namespace platform {

// Starts `xdg-open <address>` (found through PATH) with the address as its
// one argument and no shell in between, its output to /dev/null (an opener
// that finds no browser tells so at length). Returns at once; the opener
// runs under a watcher process that is not ours to reap, so no zombie is
// left behind. When xdg-open cannot be started, or ends with a failure
// within kAnswerMs, `failed` is posted to the window's thread.
class XdgOpener : public ui::Opener {
 public:
  static constexpr int kAnswerMs = 10000;
  explicit XdgOpener(ui::WindowThread* window = nullptr);
  ~XdgOpener() override;
  XdgOpener(const XdgOpener&) = delete;
  XdgOpener& operator=(const XdgOpener&) = delete;

  void open(const std::string& address, std::function<void()> failed) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
