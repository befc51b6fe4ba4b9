/*
 * A position that x11ButtonPosition finds waits in told_ until the next take() uses it up, so
 * seen() must run before its SDL button event is taken.
 */
#include "platform/window/button_places.h"

#include "platform/window/x11_window.h"

namespace platform {

void ButtonPlaces::seen(const SDL_Event& event, SDL_Window* window) {
  int x = 0, y = 0, rootX = 0, rootY = 0;
  if (x11ButtonPosition(event, window, x, y, rootX, rootY))
    told_ = ButtonPlace{{x, y}, SDL_Point{rootX, rootY}};
}

ButtonPlace ButtonPlaces::take(const SDL_MouseButtonEvent& b) {
  ButtonPlace place = told_.value_or(ButtonPlace{{b.x, b.y}, std::nullopt});
  told_.reset();
  return place;
}

}  // namespace platform
