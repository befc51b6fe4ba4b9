/*
 * Keeps the open controllers by SDL instance id and feeds their buttons and axes to one shared
 * PadKeys, which turns them into key presses. begin() has to open the subsystem first; from then
 * on device events keep the map current, and sync() repairs it after events went elsewhere.
 */
#include "platform/pad/game_pads.h"

namespace platform {

GamePads::~GamePads() {
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
  controllers_.clear();
  if (begun_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GamePads::begin() {
  if (tried_) return;
  tried_ = true;
  // Without the subsystem there is no gamepad this run, and nothing to quit.
  begun_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

std::optional<ui::KeyPress> GamePads::handle(const SDL_Event& ev, std::int64_t now) {
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For this event `which` is a device index; in the other controller events it is the
      // instance id that keys the map.
      add(ev.cdevice.which);
      return std::nullopt;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = controllers_.find(ev.cdevice.which);
      if (it == controllers_.end()) return std::nullopt;
      SDL_GameControllerClose(it->second);
      controllers_.erase(it);
      // A controller that is gone sends no release, so a direction held on it would go on
      // repeating.
      keys_.reset();
      return std::nullopt;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      if (!controllers_.count(ev.cbutton.which)) return std::nullopt;
      return keys_.pressed(ev.cbutton.button, now);
    case SDL_CONTROLLERBUTTONUP:
      if (controllers_.count(ev.cbutton.which)) keys_.released(ev.cbutton.button);
      return std::nullopt;
    case SDL_CONTROLLERAXISMOTION:
      if (!controllers_.count(ev.caxis.which)) return std::nullopt;
      return keys_.moved(ev.caxis.axis, ev.caxis.value, now);
    default:
      return std::nullopt;
  }
}

void GamePads::add(int deviceIndex) {
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  // SDL counts opens of one device, so closing the duplicate leaves the first open valid.
  if (!controllers_.emplace(id, c).second) SDL_GameControllerClose(c);  // open already
}

void GamePads::sync() {
  if (!begun_) return;
  for (auto it = controllers_.begin(); it != controllers_.end();) {
    if (SDL_GameControllerGetAttached(it->second)) {
      ++it;
      continue;
    }
    SDL_GameControllerClose(it->second);
    // erase() gives the next element, so only the branch that keeps a controller advances.
    it = controllers_.erase(it);
    keys_.reset();
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i) && !controllers_.count(SDL_JoystickGetDeviceInstanceID(i))) add(i);
}

}  // namespace platform
