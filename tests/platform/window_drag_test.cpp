// Dragging the window by its skin: where the window goes for where the
// pointer moved, and which events move it and end the drag. Under SDL's dummy
// video driver, with X pointer events made up as SDL hands them on.
#include "platform/window/window_drag.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/window/frame_trace.h"

// Xlib last: its macros (None, Bool, Status) would clash with GoogleTest.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

// For the checks: SDL_Point lives in the global namespace.
static bool operator==(SDL_Point a, SDL_Point b) { return a.x == b.x && a.y == b.y; }
static void PrintTo(SDL_Point p, std::ostream* os) { *os << p.x << "," << p.y; }

namespace {

TEST(DragPosition, IsTheWindowAtThePressMovedAsFarAsThePointerSince) {
  struct Case {
    SDL_Point window, press, now, to;
  };
  // clang-format off
  const Case cases[] = {
      {{100, 200}, {150, 260}, {150, 260}, {100, 200}},  // not moved yet
      {{100, 200}, {150, 260}, {211, 297}, {161, 237}},  // right and down
      {{100, 200}, {150, 260}, {89, 223}, {39, 163}},    // left and up
      {{0, 0}, {5, 5}, {0, 0}, {-5, -5}},                // beyond the screen's edge
      {{-40, 30}, {10, 50}, {12, 49}, {-38, 29}},        // from beyond it
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(platform::dragPosition(c.window, c.press, c.now), c.to)
        << "window " << c.window.x << "," << c.window.y << " pointer " << c.press.x << ","
        << c.press.y << " to " << c.now.x << "," << c.now.y;
}

class Drag : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("drag", 100, 200, 60, 40, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Point where() const {
    SDL_Point p{0, 0};
    SDL_GetWindowPosition(window, &p.x, &p.y);
    return p;
  }
  // A drag from a press at 10,20 of the window, which the X server put at
  // 110,220 on the screen.
  void press() { drag.start(window, {10, 20}, SDL_Point{110, 220}); }
  // An X event with the pointer at x,y on the screen, as SDL hands it on.
  SDL_Event xEvent(int type, int x, int y, unsigned state, unsigned button = 0) {
    SDL_SysWMmsg& m = messages.emplace_back();
    SDL_VERSION(&m.version);
    m.subsystem = SDL_SYSWM_X11;
    XEvent& e = m.msg.x11.event;
    e = XEvent{};
    e.type = type;
    if (type == MotionNotify) {
      e.xmotion.x_root = x;
      e.xmotion.y_root = y;
      e.xmotion.state = state;
    } else {
      e.xbutton.x_root = x;
      e.xbutton.y_root = y;
      e.xbutton.state = state;  // before the event
      e.xbutton.button = button;
    }
    SDL_Event ev{};
    ev.type = SDL_SYSWMEVENT;
    ev.syswm.msg = &m;
    return ev;
  }
  SDL_MouseMotionEvent sdlMotion(Uint32 state) {
    SDL_MouseMotionEvent m{};
    m.type = SDL_MOUSEMOTION;
    m.windowID = SDL_GetWindowID(window);
    m.state = state;
    return m;
  }

  SDL_Window* window = nullptr;
  platform::FrameTrace trace;
  platform::WindowDrag drag{trace};
  std::deque<SDL_SysWMmsg> messages;
};

TEST_F(Drag, XMotionsMoveTheWindowOncePerBatchAndOneWithoutTheButtonEndsIt) {
  press();
  ASSERT_TRUE(drag.active());
  drag.xEvent(xEvent(MotionNotify, 125, 221, Button1Mask));
  drag.xEvent(xEvent(MotionNotify, 130, 225, Button1Mask));
  EXPECT_EQ(where(), (SDL_Point{100, 200})) << "moved before the batch ended";
  drag.moveWindow(window);
  EXPECT_EQ(where(), (SDL_Point{120, 205}));
  // Once the X server's events drive the drag, SDL's motions do not.
  drag.motion(window, sdlMotion(0));
  EXPECT_TRUE(drag.active());
  // The release was missed: a motion without the button ends the drag and
  // is no part of it.
  drag.xEvent(xEvent(MotionNotify, 300, 300, 0));
  EXPECT_FALSE(drag.active());
  drag.moveWindow(window);
  EXPECT_EQ(where(), (SDL_Point{120, 205}));
  drag.xEvent(xEvent(MotionNotify, 140, 240, Button1Mask));
  drag.moveWindow(window);
  EXPECT_EQ(where(), (SDL_Point{120, 205})) << "a motion after the drag moved the window";
}

TEST_F(Drag, TheReleaseIsTheDragsLastPlaceAndOtherButtonsDoNotEndIt) {
  press();
  drag.xEvent(xEvent(ButtonPress, 112, 222, Button1Mask, Button3));
  drag.xEvent(xEvent(ButtonRelease, 113, 223, Button1Mask | Button3Mask, Button3));
  EXPECT_TRUE(drag.active());
  drag.xEvent(xEvent(ButtonRelease, 150, 190, Button1Mask, Button1));
  EXPECT_FALSE(drag.active());
  drag.moveWindow(window);
  EXPECT_EQ(where(), (SDL_Point{140, 170}));
}

TEST_F(Drag, WithoutXEventsSdlMotionsDriveItAndOneWithoutTheButtonEndsIt) {
  press();
  drag.motion(window, sdlMotion(SDL_BUTTON_LMASK));
  EXPECT_TRUE(drag.active());
  drag.motion(window, sdlMotion(SDL_BUTTON_RMASK));
  EXPECT_FALSE(drag.active());
  drag.end();  // ending twice is harmless
  EXPECT_FALSE(drag.active());
}

}  // namespace
