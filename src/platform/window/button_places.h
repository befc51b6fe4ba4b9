#pragma once
// Where a mouse button was pressed or released. SDL takes a button's
// position from the last motion it saw, which can be stale (after a
// right-button release it may miss the next motion): the X server's own
// button event, which SDL hands on just before its button event, tells the
// exact point, in the window and on the screen.
#include <SDL.h>

#include <optional>

namespace platform {

struct ButtonPlace {
  SDL_Point inWindow{0, 0};           // device pixels of the window
  std::optional<SDL_Point> onScreen;  // known when the X server told it
};

class ButtonPlaces {
 public:
  // An SDL_SYSWMEVENT: remembers the place of an X button event on `window`.
  void seen(const SDL_Event& event, SDL_Window* window);
  // The place of the SDL button event `b`: the X server's, when it told one
  // since the last button event, else SDL's own.
  ButtonPlace take(const SDL_MouseButtonEvent& b);

 private:
  std::optional<ButtonPlace> told_;
};

}  // namespace platform
