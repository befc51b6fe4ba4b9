#pragma once
// The gamepads: SDL's game-controller subsystem, opened once the window
// shows, every controller SDL knows that is plugged in (at the start or
// later: SDL looks for new ones every three seconds while the subsystem is
// open, also while the event loop sleeps), and their events as the keys the
// keyboard makes (PadKeys).
#include <SDL.h>

#include <cstdint>
#include <map>
#include <optional>

#include "platform/pad/pad_keys.h"
#include "ui/controls.h"

namespace platform {

class GamePads {
 public:
  GamePads() = default;
  ~GamePads();
  GamePads(const GamePads&) = delete;
  GamePads& operator=(const GamePads&) = delete;

  // Opens SDL's game-controller subsystem (the first time only; when it
  // cannot open, no gamepad this run). SDL then tells of the controllers
  // plugged in.
  void begin();
  // Whether the subsystem is open.
  bool begun() const { return begun_; }

  // An event of the loop: a controller that comes is opened, one that goes
  // closed; a button or the stick gives the key it makes, if any.
  std::optional<ui::KeyPress> handle(const SDL_Event& ev, std::int64_t now);
  // Opens every controller plugged in that is not open yet and closes those
  // gone: after a stretch in which their events went elsewhere (the error
  // box takes every event while it shows).
  void sync();
  // A held direction's repeat, when due.
  std::optional<ui::KeyPress> repeat(std::int64_t now) { return keys_.repeat(now); }
  // When the loop is to wake next for a held direction's repeat (ms of the
  // same clock; -1: not for the gamepads).
  std::int64_t due() const { return keys_.due(); }
  // How many controllers are open.
  std::size_t open() const { return controllers_.size(); }

 private:
  void add(int deviceIndex);

  PadKeys keys_;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  bool tried_ = false, begun_ = false;
};

}  // namespace platform
