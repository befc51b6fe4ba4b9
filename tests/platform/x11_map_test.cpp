// Showing the game window under a window manager that loses the first
// request to map it (openbox can, while it starts): the window is asked for
// again and shows, and SDL does not wait for ever. Runs on an Xvfb of its own
// with a small window manager of the test's.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "platform/window/x11_window.h"
#include "scoped_env.h"
#include "xvfb.h"

// Xlib last: its macros (None, Bool, Status) would clash with GoogleTest.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// Takes the screen's map requests on a connection and a thread of its own:
// drops the first `lose` of them and maps the window at every later one.
class ForgetfulWindowManager {
 public:
  ForgetfulWindowManager(const std::string& display, int lose) : lose_(lose) {
    display_ = XOpenDisplay(display.c_str());
    if (!display_) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    XSync(display_, False);
    thread_ = std::thread([this] { serve(); });
  }
  ~ForgetfulWindowManager() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (display_) XCloseDisplay(display_);
  }
  bool running() const { return display_ != nullptr; }
  int requests() const { return requests_; }

 private:
  void serve() {
    while (!stop_) {
      while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type != MapRequest) continue;
        if (++requests_ > lose_) XMapWindow(display_, e.xmaprequest.window);
        XFlush(display_);
      }
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      poll(&p, 1, 20);
    }
  }
  Display* display_ = nullptr;
  const int lose_;
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

bool mapped(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes a{};
  return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) &&
         a.map_state == IsViewable;
}

TEST(X11Map, AskAgainWhenTheWindowManagerLostTheRequest) {
  if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ScopedEnv display("DISPLAY", nullptr), driver("SDL_VIDEODRIVER", "x11");
  for (int lose : {0, 1, 2}) {
    SCOPED_TRACE(lose);
    Xvfb xvfb;  // each its own: it ends with its last connection
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    ForgetfulWindowManager wm(xvfb.display(), lose);
    ASSERT_TRUE(wm.running());
    display.set(xvfb.display().c_str());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* w =
        SDL_CreateWindow("Tiberlund", 0, 0, 200, 100, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    EXPECT_TRUE(platform::mapX11Window(w));
    EXPECT_TRUE(mapped(w));
    EXPECT_GE(wm.requests(), lose + 1);
    SDL_ShowWindow(w);  // finds it mapped: no waiting
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN);
    SDL_DestroyWindow(w);
    SDL_Quit();
  }
}

// Not an X11 window (SDL's dummy driver): nothing to map.
TEST(X11Map, NeedsAnX11Window) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* w = SDL_CreateWindow("Tiberlund", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(platform::mapX11Window(w));
  SDL_DestroyWindow(w);
  SDL_Quit();
}

}  // namespace
