/*
 * Translates SDL's key and mouse button events into the ui's own values, with nullopt for what the
 * ui has no use for. Keys are looked up in a fixed table first, and what is not found there passes
 * only if it is a letter from a to z.
 */
#include "platform/window/input_map.h"

namespace platform {

namespace {

// Several SDL keys may share one ui key, as the left arrow and keypad 4 do.
struct NamedKey {
  SDL_Keycode sym;
  ui::Key key;
  bool keypad;  // a key of the keypad, an arrow only while Num Lock is off
};

// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {SDLK_TAB, ui::Key::Tab, false},
    {SDLK_LEFT, ui::Key::Left, false},
    {SDLK_RIGHT, ui::Key::Right, false},
    {SDLK_UP, ui::Key::Up, false},
    {SDLK_DOWN, ui::Key::Down, false},
    {SDLK_KP_4, ui::Key::Left, true},
    {SDLK_KP_6, ui::Key::Right, true},
    {SDLK_KP_8, ui::Key::Up, true},
    {SDLK_KP_2, ui::Key::Down, true},
    {SDLK_HOME, ui::Key::Home, false},
    {SDLK_END, ui::Key::End, false},
    {SDLK_PAGEUP, ui::Key::PageUp, false},
    {SDLK_PAGEDOWN, ui::Key::PageDown, false},
    {SDLK_KP_7, ui::Key::Home, true},
    {SDLK_KP_9, ui::Key::PageUp, true},
    {SDLK_KP_1, ui::Key::End, true},
    {SDLK_KP_3, ui::Key::PageDown, true},
    {SDLK_BACKSPACE, ui::Key::Backspace, false},
    {SDLK_DELETE, ui::Key::Delete, false},
    {SDLK_SPACE, ui::Key::Space, false},
    {SDLK_RETURN, ui::Key::Enter, false},
    {SDLK_KP_ENTER, ui::Key::Enter, false},
    {SDLK_ESCAPE, ui::Key::Escape, false},
    {SDLK_F1, ui::Key::F1, false},
    {SDLK_F2, ui::Key::F2, false},
    {SDLK_F10, ui::Key::F10, false},
};
// clang-format on

}  // namespace

std::optional<ui::KeyPress> mapKey(const SDL_KeyboardEvent& e) {
  const SDL_Keysym& k = e.keysym;
  ui::KeyPress p;
  p.shift = (k.mod & KMOD_SHIFT) != 0;
  p.ctrl = (k.mod & KMOD_CTRL) != 0;
  p.alt = (k.mod & KMOD_ALT) != 0;
  p.repeat = e.repeat != 0;
  for (const NamedKey& n : kNamedKeys) {
    if (n.sym != k.sym) continue;
    // With Num Lock on, keypad 4 is a digit and not an arrow. The keypad's Enter is not marked
    // `keypad`, so it works either way.
    if (n.keypad && (k.mod & KMOD_NUM)) return std::nullopt;
    p.key = n.key;
    return p;
  }
  if (k.sym < SDLK_a || k.sym > SDLK_z) return std::nullopt;
  // Other letters with Ctrl stay Letter, with p.ctrl set.
  if (p.ctrl && k.sym == SDLK_a) {
    p.key = ui::Key::SelectAll;
    return p;
  }
  p.key = ui::Key::Letter;
  // SDL's letter codes run in a row: SDLK_c lies 2 after SDLK_a and gives 'c'. The letter is lower
  // case even with Shift, which p.shift tells.
  p.letter = static_cast<char>('a' + (k.sym - SDLK_a));
  return p;
}

std::optional<ui::MouseButton> mapButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return ui::MouseButton::Left;
    case SDL_BUTTON_MIDDLE:
      return ui::MouseButton::Middle;
    case SDL_BUTTON_RIGHT:
      return ui::MouseButton::Right;
    default:
      return std::nullopt;
  }
}

}  // namespace platform
