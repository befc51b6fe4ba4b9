// The error box as the X server sees it: a dialog window, transient for the
// game window when there is one. Runs on an Xvfb of its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/draw/fonts.h"
#include "platform/loop/error_box.h"
#include "scoped_env.h"

// Xlib last: its macros (None, Bool, Status) would clash with GoogleTest.
#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// An Xvfb on a display number it picks itself; stopped when destroyed.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      // -terminate: it also ends when the test's connection goes away.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
             "tcp", "-terminate", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (pid_ > 0 && poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string file = dirs.substr(start, end - start) + "/" + program;
    if (access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

struct XWindowOf {
  Display* display = nullptr;
  Window window = 0;
};

XWindowOf x11Of(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

// The top-level window whose name is `title`, or 0.
Window findByName(Display* d, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// What the box's window says of itself.
struct BoxHints {
  bool found = false;
  bool dialogType = false;
  Window transientFor = 0;
  int x = 0, y = 0, w = 0, h = 0;  // where it shows on the screen
};

BoxHints hintsOf(Display* d, Window w) {
  BoxHints h;
  h.found = w != 0;
  if (!w) return h;
  Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, type, 0, 16, False, XA_ATOM, &actual, &format, &count, &after,
                         &data) == Success &&
      data) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    h.dialogType = count >= 1 && atoms[0] == dialog;
    XFree(data);
  }
  Window to = 0;
  if (XGetTransientForHint(d, w, &to)) h.transientFor = to;
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, w, &a)) {
    h.x = a.x;
    h.y = a.y;
    h.w = a.width;
    h.h = a.height;
  }
  return h;
}

class ErrorBoxWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    xvfb_.emplace();
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    display_.emplace("DISPLAY", xvfb_->display().c_str());
    driver_.emplace("SDL_VIDEODRIVER", "x11");
    // Drawn as the game draws: in software, with no OpenGL loaded.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0);
    game_ = SDL_CreateWindow("Tiberlund", 0, 0, 592, 460, SDL_WINDOW_BORDERLESS);
    ASSERT_NE(game_, nullptr) << SDL_GetError();
    ASSERT_NE(x11Of(game_).display, nullptr);
  }
  void TearDown() override {
    if (game_) SDL_DestroyWindow(game_);
    if (TTF_WasInit()) TTF_Quit();
    SDL_Quit();
    driver_.reset();
    display_.reset();
    xvfb_.reset();
  }

  // Opens the box, reads its window's hints while it shows, closes it by
  // Escape.
  BoxHints showBox(bool overGame, int scale = 1,
                   const std::string& text = "The score file is damaged.") {
    platform::FontLibrary fonts;
    fonts.setScale(scale);
    platform::ModalHost host;
    if (overGame) {
      host.gameWindowId = SDL_GetWindowID(game_);
      host.over = {100, 50, 592 * scale, 460 * scale};
    }
    const std::string title = overGame ? "Over the game" : "At start-up";
    std::optional<BoxHints> seen;
    host.idle = [&]() -> std::int64_t {
      if (!seen) {
        // The game window's connection is the box's: what SDL sent is seen.
        Display* d = x11Of(game_).display;
        XSync(d, False);
        seen = hintsOf(d, findByName(d, title));
        SDL_Event esc{};
        esc.type = SDL_KEYDOWN;
        esc.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&esc);
      }
      return -1;
    };
    platform::runErrorBox(fonts, title, text, host);
    return seen.value_or(BoxHints{});
  }

  std::optional<Xvfb> xvfb_;
  std::optional<ScopedEnv> display_, driver_;
  SDL_Window* game_ = nullptr;
};

TEST_F(ErrorBoxWindow, IsADialogTransientForTheGameWindowWhenThereIsOne) {
  BoxHints over = showBox(true);
  ASSERT_TRUE(over.found);
  EXPECT_TRUE(over.dialogType);
  EXPECT_EQ(over.transientFor, x11Of(game_).window);

  // The start-up box: no game window to stand over (SDL makes it transient
  // for the screen, which window managers read as a dialog of no window).
  BoxHints alone = showBox(false);
  ASSERT_TRUE(alone.found);
  EXPECT_TRUE(alone.dialogType);
  Display* d = x11Of(game_).display;
  EXPECT_TRUE(alone.transientFor == 0 || alone.transientFor == DefaultRootWindow(d))
      << alone.transientFor;
}

// At the game window's factor the box is that many times as large, and
// centred over the game window all the same. (A short message: the box's
// least size, whatever its text measures at each factor.)
TEST_F(ErrorBoxWindow, GrowsWithTheGameWindowsFactor) {
  BoxHints one = showBox(true, 1, "Damaged."), two = showBox(true, 2, "Damaged.");
  ASSERT_TRUE(one.found && two.found);
  EXPECT_EQ(two.w, 2 * one.w);
  EXPECT_EQ(two.h, 2 * one.h);
  EXPECT_EQ(two.x + two.w / 2, 100 + 592);
  EXPECT_EQ(two.y + two.h / 2, 50 + 460);
  EXPECT_EQ(one.x + one.w / 2, 100 + 296);
}

}  // namespace
