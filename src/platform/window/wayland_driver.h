#pragma once
// Which of SDL's video drivers the game runs on, and the promise that it
// never runs without a window.
//
// In a Wayland session (WAYLAND_DISPLAY set, or WAYLAND_SOCKET handed down
// by the compositor) the game is a native Wayland client, with X11 as the
// fallback; otherwise it runs on X11. SDL_VIDEODRIVER
// still decides when the player sets it.
#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// The driver (SDL's list of names, "wayland,x11" or "x11") for this
// environment, or "" when SDL is to choose as it does by itself (the player
// set SDL_VIDEODRIVER, or there is neither display).
std::string videoDriverFor(const char* sdlVideoDriver, const char* waylandDisplay,
                           const char* display, const char* waylandSocket = nullptr);
// SDL 2.26's Wayland driver cannot start on a compositor that offers no
// seat (weston's headless backend, for one): it ends the program with a
// crash. The driver list for such a compositor, given the one chosen
// (`chosen`, videoDriverFor's) and the player's SDL_VIDEODRIVER: "x11" where
// the game's own choice has X11 after Wayland, "" where there is nothing
// else to run on (the player asked for Wayland, or there is no X display).
std::string videoDriverWithoutSeat(const std::string& chosen, const char* sdlVideoDriver);
// Tells SDL the driver videoDriverFor() chooses for the program's
// environment, or videoDriverWithoutSeat() where Wayland comes first and the
// compositor offers no seat. Call it before SDL's video starts. Gives why
// the game cannot start ("" when it can).
std::string chooseVideoDriver();
// Whether SDL's video runs on Wayland.
bool onWayland();

// Ends the program when no window shows in time: unless disarmed within
// `seconds` of arm(), it says on stderr why ("no window could be shown ...",
// with the driver and the display) and exits with code 1. Whatever SDL
// waits for (a compositor that never configures the window, a window
// manager that never maps it), the game does not run on without a window.
class WindowWatchdog {
 public:
  explicit WindowWatchdog(int seconds) : seconds_(seconds) {}
  ~WindowWatchdog() { disarm(); }
  WindowWatchdog(const WindowWatchdog&) = delete;
  WindowWatchdog& operator=(const WindowWatchdog&) = delete;
  // `what`: what the program waits for, for the message.
  void arm(const std::string& what);
  void disarm();

 private:
  const int seconds_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool armed_ = false;
  std::thread thread_;
};

}  // namespace platform
