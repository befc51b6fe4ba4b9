// The choice of the display system and the promise of a window.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/window/wayland_driver.h"

namespace platform {
namespace {

TEST(VideoDriver, WaylandInAWaylandSessionX11ElseThePlayersChoiceAlways) {
  struct Case {
    const char* sdl;
    const char* wayland;
    const char* display;
    const char* driver;
    const char* socket = nullptr;
  } cases[] = {
      {nullptr, "wayland-0", ":0", "wayland,x11"},  // a Wayland session with XWayland
      {nullptr, "wayland-0", nullptr, "wayland"},   // no X11 to fall back on
      {nullptr, nullptr, ":0", "x11"},
      {nullptr, "", ":0", "x11"},       // set but empty: no Wayland session
      {nullptr, nullptr, nullptr, ""},  // SDL says there is no display
      {"x11", "wayland-0", ":0", ""},   // the player's word: SDL reads it itself
      {"wayland", nullptr, ":0", ""},
      {"", "wayland-0", nullptr, "wayland"},         // empty: not set
      {nullptr, nullptr, ":0", "wayland,x11", "5"},  // a socket the compositor handed down
  };
  for (const Case& c : cases)
    EXPECT_EQ(videoDriverFor(c.sdl, c.wayland, c.display, c.socket), c.driver)
        << (c.sdl ? c.sdl : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << (c.display ? c.display : "-");
}

TEST(VideoDriver, ACompositorWithoutASeatLeavesX11WhereTheGameChoseItElseNothing) {
  EXPECT_EQ(videoDriverWithoutSeat("wayland,x11", nullptr), "x11");  // through XWayland
  EXPECT_EQ(videoDriverWithoutSeat("wayland,x11", ""), "x11");
  EXPECT_EQ(videoDriverWithoutSeat("wayland", nullptr), "");  // no X display to go to
  // The player's choice stays the player's: the game says why it cannot start.
  EXPECT_EQ(videoDriverWithoutSeat("", "wayland"), "");
  EXPECT_EQ(videoDriverWithoutSeat("", "wayland,x11"), "");
}

TEST(WindowWatchdogDeathTest, NoWindowInTimeEndsTheProgramAndSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        WindowWatchdog dog(1);
        dog.arm("the compositor did not show it");
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::exit(0);
      },
      testing::ExitedWithCode(1),
      "tiberlund: no window could be shown within 1 s: the compositor did not show it");
}

TEST(WindowWatchdogDeathTest, AWindowInTimeEndsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        WindowWatchdog dog(1);
        dog.arm("first");
        dog.disarm();
        dog.arm("again");  // armed once more, and disarmed by going
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dog.disarm();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::exit(7);
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace platform
