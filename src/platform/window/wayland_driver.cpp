/*
 * Two separate jobs around SDL's start. The driver choice is made by functions that work on plain
 * strings, while chooseVideoDriver() reads the environment, checks for a seat when Wayland comes
 * first and passes the result to SDL as a hint. The watchdog is a thread that sleeps on a
 * condition variable until disarm() wakes it or the time runs out, and then ends the process.
 */
#include "platform/window/wayland_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/window/wayland_frames.h"

namespace platform {

namespace {
// A variable set to the empty string counts as unset.
bool set(const char* v) { return v && *v; }
}  // namespace

std::string videoDriverFor(const char* sdlVideoDriver, const char* waylandDisplay,
                           const char* display, const char* waylandSocket) {
  if (set(sdlVideoDriver)) return "";
  if (set(waylandDisplay) || set(waylandSocket)) return set(display) ? "wayland,x11" : "wayland";
  return set(display) ? "x11" : "";
}

std::string videoDriverWithoutSeat(const std::string& chosen, const char* sdlVideoDriver) {
  return !set(sdlVideoDriver) && chosen == "wayland,x11" ? "x11" : "";
}

std::string chooseVideoDriver() {
  const char* player = std::getenv("SDL_VIDEODRIVER");
  std::string driver = videoDriverFor(player, std::getenv("WAYLAND_DISPLAY"),
                                      std::getenv("DISPLAY"), std::getenv("WAYLAND_SOCKET"));
  // This may be a view into `driver`, which is assigned anew below, so it must not be read after
  // that assignment.
  const std::string_view first = set(player) ? std::string_view(player) : driver;
  // Compares the start only, so both "wayland" and "wayland,x11" lead to the seat check.
  if (first.substr(0, 7) == "wayland" && !waylandSeatOffered()) {
    driver = videoDriverWithoutSeat(driver, player);
    if (driver.empty())
      return "the Wayland compositor offers no seat (no pointer, no keyboard), without which "
             "SDL's Wayland driver cannot start";
  }
  // Without WAYLAND_DISPLAY, WAYLAND_SOCKET and XDG_RUNTIME_DIR no Wayland
  // display can be found, and SDL's look for one only has libwayland print
  // that XDG_RUNTIME_DIR is invalid: only X11 is tried then.
  if (driver.empty() && !set(player) && !set(std::getenv("XDG_RUNTIME_DIR"))) driver = "x11";
  if (!driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
  return "";
}

bool onWayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::string_view(driver) == "wayland";
}

void WindowWatchdog::arm(const std::string& what) {
  // Joins the thread of an earlier arm(); assigning to a std::thread that is still joinable would
  // terminate the program.
  disarm();
  armed_ = true;
  thread_ = std::thread([this, what] {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wake-ups and a disarm() that came before the wait; the
    // result is false only when time ran out with armed_ still true.
    if (wake_.wait_for(lock, std::chrono::seconds(seconds_), [this] { return !armed_; })) return;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "tiberlund: no window could be shown within %d s: %s (SDL_VIDEODRIVER=%s, "
                 "WAYLAND_DISPLAY=%s, DISPLAY=%s)\n",
                 seconds_, what.c_str(), set(driver) ? driver : "", set(wayland) ? wayland : "",
                 set(x11) ? x11 : "");
    std::fflush(stderr);
    // Ends the process without running destructors or exit handlers, which could wait for the main
    // thread while that is stuck in SDL.
    std::_Exit(1);
  });
}

void WindowWatchdog::disarm() {
  {
    // The lock is given up before the join, since the woken thread needs the mutex to return from
    // its wait.
    std::lock_guard lock(mutex_);
    armed_ = false;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace platform
