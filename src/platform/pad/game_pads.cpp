#include "platform/pad/game_pads.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

GamePads::GamePads() : wake_(SDL_RegisterEvents(1)) {}

GamePads::~GamePads() {
  stopWatching();
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
  controllers_.clear();
  if (begun_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GamePads::begin() {
  if (tried_) return;
  tried_ = true;
  // Without the subsystem there is no gamepad this run, and nothing to quit.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  begun_ = true;
  if (wake_ == static_cast<Uint32>(-1)) return;
  inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  stop_ = eventfd(0, EFD_CLOEXEC);
  if (inotify_ < 0 || stop_ < 0 ||
      inotify_add_watch(inotify_, "/dev/input", IN_CREATE | IN_ATTRIB) < 0)
    return stopWatching();  // no /dev/input: nothing is plugged in later either
  watcher_ = std::thread([this] { watch(); });
}

void GamePads::watch() {
  pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      char events[4096];
      while (read(inotify_, events, sizeof events) > 0) {
      }
      SDL_Event ev{};
      ev.type = wake_;
      SDL_PushEvent(&ev);
    }
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
  }
}

void GamePads::stopWatching() {
  if (watcher_.joinable()) {
    const std::uint64_t one = 1;
    if (write(stop_, &one, sizeof one) != sizeof one) {
      // The eventfd cannot be full after one write: the thread hears it.
    }
    watcher_.join();
  }
  for (int* fd : {&inotify_, &stop_})
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
}

std::optional<ui::KeyPress> GamePads::handle(const SDL_Event& ev, std::int64_t now) {
  if (ev.type == wake_ && wake_ != static_cast<Uint32>(-1)) {
    lookUntil_ = now + kLookMs;
    return std::nullopt;
  }
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
      add(ev.cdevice.which);
      return std::nullopt;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = controllers_.find(ev.cdevice.which);
      if (it == controllers_.end()) return std::nullopt;
      SDL_GameControllerClose(it->second);
      controllers_.erase(it);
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
    it = controllers_.erase(it);
    keys_.reset();
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i) && !controllers_.count(SDL_JoystickGetDeviceInstanceID(i))) add(i);
}

std::int64_t GamePads::due(std::int64_t now) const {
  std::int64_t d = keys_.due();
  if (lookUntil_ > now) d = d < 0 ? now + kLookEveryMs : std::min(d, now + kLookEveryMs);
  return d;
}

}  // namespace platform
