#pragma once
// SDL's keys and mouse buttons as the form knows them.
#include <SDL.h>

#include <optional>

#include "ui/controls.h"
#include "ui/form.h"

namespace platform {

// The key of a key press, with its modifiers; nothing for a key the game
// does not use. The keypad's digits are arrows while Num Lock is off.
std::optional<ui::KeyPress> mapKey(const SDL_KeyboardEvent& e);
// The left, middle or right button; nothing for another button.
std::optional<ui::MouseButton> mapButton(Uint8 button);

}  // namespace platform
