// The error box as the X server sees it: a dialog window, transient for the
// game window when there is one. Runs on an Xvfb of its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw/fonts.h"
#include "platform/loop/error_box.h"
#include "scoped_env.h"
#include "ui/controls.h"
#include "xvfb.h"

// Xlib last: its macros (None, Bool, Status) would clash with GoogleTest.
#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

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

  // Opens the box over the game window at a factor and, each time its loop
  // waits for events, pushes those of the next step (given the box's window
  // id); Escape once the steps are done. Returns how many steps had run when
  // the box closed.
  using Step = std::function<void(Uint32 box)>;
  std::size_t runSteps(int scale, const std::vector<Step>& steps) {
    platform::FontLibrary fonts;
    fonts.setScale(scale);
    platform::ModalHost host;
    host.gameWindowId = SDL_GetWindowID(game_);
    host.over = {100, 50, 592 * scale, 460 * scale};
    std::size_t turn = 0;
    host.idle = [&]() -> std::int64_t {
      Uint32 box = 0;
      for (Uint32 id = 1; id < 64 && !box; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && w != game_) box = id;
      if (turn < steps.size())
        steps[turn](box);
      else
        pushKey(SDLK_ESCAPE, box);
      ++turn;
      return -1;
    };
    platform::runErrorBox(fonts, "Steps", kText, host);
    return turn;
  }
  static void pushKey(SDL_Keycode key, Uint32 window) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = window;
    ev.key.keysym.sym = key;
    SDL_PushEvent(&ev);
  }
  // A left press, a move to each further point and a release there, in the
  // box's device pixels.
  static void pushDrag(Uint32 window, std::vector<SDL_Point> points) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button = {SDL_MOUSEBUTTONDOWN, 0, window, 0,           SDL_BUTTON_LEFT,
                 SDL_PRESSED,         1, 0,      points[0].x, points[0].y};
    SDL_PushEvent(&ev);
    for (const SDL_Point& p : points) {
      SDL_Event move{};
      move.motion = {SDL_MOUSEMOTION, 0, window, 0, SDL_BUTTON_LMASK, p.x, p.y, 0, 0};
      SDL_PushEvent(&move);
    }
    ev.type = SDL_MOUSEBUTTONUP;
    ev.button.type = SDL_MOUSEBUTTONUP;
    ev.button.state = SDL_RELEASED;
    ev.button.x = points.back().x;
    ev.button.y = points.back().y;
    SDL_PushEvent(&ev);
  }
  static constexpr const char* kText = "Damaged.";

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

// OK takes a click only of a press on it released on it, at the factor's
// device pixels: pressed and dragged off, or pressed beside it and dragged
// on, it lets the box stay open.
TEST_F(ErrorBoxWindow, OkClosesOnlyOnAPressAndAReleaseOverIt) {
  constexpr int k = 2;
  platform::FontLibrary fonts;
  fonts.setScale(k);
  const auto form = platform::errorBoxForm(fonts, "Steps", kText);
  const auto& ok = form->get<ui::Button>("ok");
  const SDL_Point centre{(ok.left() + ok.width() / 2) * k, (ok.top() + ok.height() / 2) * k};
  const SDL_Point beside{ok.left() * k - 1, centre.y};
  const SDL_Point lastPixel{(ok.left() + ok.width()) * k - 1, (ok.top() + ok.height()) * k - 1};
  const std::size_t turns = runSteps(k, {[&](Uint32 box) {
                                           pushDrag(box, {centre, {1, 1}});
                                         },
                                         [&](Uint32 box) {
                                           pushDrag(box, {beside, centre});
                                         },
                                         [&](Uint32 box) {
                                           pushDrag(box, {centre, beside, lastPixel});
                                         }});
  EXPECT_EQ(turns, 3u) << "1, 2: closed too early; 4: OK never closed the box";
}

// Enter, Space and Escape close the box; other keys, and every key aimed at
// the game window, do not.
TEST_F(ErrorBoxWindow, ClosesByEnterSpaceAndEscapeOnly) {
  const Uint32 gameId = SDL_GetWindowID(game_);
  for (SDL_Keycode key : {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE, SDLK_ESCAPE}) {
    SCOPED_TRACE(SDL_GetKeyName(key));
    const std::size_t turns = runSteps(1, {[&](Uint32 box) {
                                             pushKey(SDLK_a, box);
                                             pushKey(SDLK_TAB, box);
                                             pushKey(key, gameId);
                                           },
                                           [&](Uint32 box) { pushKey(key, box); }});
    EXPECT_EQ(turns, 2u);
  }
}

}  // namespace
