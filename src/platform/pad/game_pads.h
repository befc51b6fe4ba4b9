#pragma once
// The gamepads: SDL's game-controller subsystem, opened once the window
// shows, every controller SDL knows that is plugged in (at the start or
// later), and their events as the keys the keyboard makes (PadKeys).
//
// SDL looks for controllers plugged in later only while its events are
// pumped, and the event loop sleeps until the next event: a thread of its
// own watches /dev/input and wakes the loop when a device comes, which then
// looks again a few times for a few seconds (SDL may learn of the device a
// little after its node appears).
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <thread>

#include "platform/pad/pad_keys.h"
#include "ui/controls.h"

namespace platform {

class GamePads {
 public:
  GamePads();
  ~GamePads();
  GamePads(const GamePads&) = delete;
  GamePads& operator=(const GamePads&) = delete;

  // Opens SDL's game-controller subsystem (the first time only; when it
  // cannot open, no gamepad this run) and starts watching for devices. SDL
  // then tells of the controllers plugged in.
  void begin();
  // Whether the subsystem is open.
  bool begun() const { return begun_; }

  // An event of the loop: a controller that comes is opened, one that goes
  // closed; a button or the stick gives the key it makes, if any. The
  // watcher's wake-up starts the looking again.
  std::optional<ui::KeyPress> handle(const SDL_Event& ev, std::int64_t now);
  // Opens every controller plugged in that is not open yet and closes those
  // gone: after a stretch in which their events went elsewhere (the error
  // box takes every event while it shows).
  void sync();
  // A held direction's repeat, when due.
  std::optional<ui::KeyPress> repeat(std::int64_t now) { return keys_.repeat(now); }
  // When the loop is to wake next for the gamepads (ms of the same clock;
  // -1: not for them).
  std::int64_t due(std::int64_t now) const;
  // How many controllers are open.
  std::size_t open() const { return controllers_.size(); }

  // Looking again after a device came: this long, this often.
  static constexpr std::int64_t kLookMs = 3000, kLookEveryMs = 250;

 private:
  void watch();
  void stopWatching();
  void add(int deviceIndex);

  PadKeys keys_;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  bool tried_ = false, begun_ = false;
  const Uint32 wake_;
  std::int64_t lookUntil_ = -1;
  int inotify_ = -1, stop_ = -1;  // the watcher's descriptors
  std::thread watcher_;
};

}  // namespace platform
