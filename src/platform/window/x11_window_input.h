#pragma once
// Typing into the edit boxes on X11 without paying for it at start.
//
// With no input method server, libX11 opens its own local input method,
// which reads the whole Compose table (half a megabyte of text, about 16 ms)
// when SDL starts its video. The game only needs it once the player types
// into the sending form: SDL is kept from opening it at start, and
// DeferredInputMethod opens it on a helper thread when an edit box first
// takes the focus. Dead keys and every letter of the keyboard's layout then
// work as before, through the same Compose table.
#include <SDL.h>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace platform {

struct XKeyEventCopy;

// Set up just before SDL_Init and ended right after it: while it lives, the
// environment keeps SDL from opening libX11's local input method (when that
// is the one it would open) and, when no session bus exists, keeps D-Bus
// from trying to start one. The destructor puts the environment back as it
// was, so programs started later see the player's own.
class StartupEnvironment {
 public:
  StartupEnvironment();
  ~StartupEnvironment();
  StartupEnvironment(const StartupEnvironment&) = delete;
  StartupEnvironment& operator=(const StartupEnvironment&) = delete;
  // Whether SDL's video starts without the local input method.
  bool inputMethodDeferred() const { return deferred_; }

 private:
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  void set(const char* name, const char* value);
  bool deferred_ = false;
  Saved saved_[2];
  int count_ = 0;
};

// Whether the XMODIFIERS value leads libX11 to its local input method (no
// input method server named).
bool namesLocalInputMethod(const char* xmodifiers);

// The local input method and its input context on the game's window, opened
// when first needed.
class DeferredInputMethod {
 public:
  DeferredInputMethod();
  ~DeferredInputMethod();
  DeferredInputMethod(const DeferredInputMethod&) = delete;
  DeferredInputMethod& operator=(const DeferredInputMethod&) = delete;

  // Starts opening the input method for `window` on a helper thread (once).
  void open(SDL_Window* window);
  // Whether typed text comes from here (open and usable); waits for the
  // helper thread when it is still opening.
  bool usable();
  // Joins the helper thread if it is done; never waits.
  void settle();
  void focus(bool on);
  // Whether it cannot serve: not opened on an X11 window, or opened and failed.
  bool unavailable() const;
  // The text an X key press on the window types (an SDL_SYSWMEVENT), or
  // nothing. Control characters are no text. The key is looked up when SDL
  // reads it from the X server, not when the game handles it: by then the
  // keyboard's mapping may have changed (as xdotool changes it for letters
  // the layout lacks).
  std::optional<std::string> text(const SDL_Event& event);

 private:
  static int watch(void* self, SDL_Event* event);
  std::optional<std::string> lookUp(XKeyEventCopy& key);
  void finish();
  struct Typed {
    unsigned long serial = 0;
    unsigned long time = 0;
    unsigned keycode = 0;
    std::optional<std::string> text;
  };
  std::deque<Typed> typed_;
  bool watching_ = false;
  struct X;
  std::unique_ptr<X> x_;
  std::thread opener_;
  std::atomic<bool> done_{false};
  bool finished_ = false;
  bool focused_ = false;
  std::string savedLocale_;
};

}  // namespace platform
