// SDL's keys and mouse buttons as the form knows them.
#include "platform/window/input_map.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds a key-down event by hand, so the mapping runs without a window or the event queue. Fields
// not set here, the scancode among them, stay zero.
SDL_KeyboardEvent keyEvent(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_KeyboardEvent e{};
  e.type = SDL_KEYDOWN;
  e.keysym.sym = sym;
  e.keysym.mod = mod;
  e.repeat = repeat ? 1 : 0;
  return e;
}

TEST(InputMap, KeysTheGameUsesWithTheirModifiersAndNothingForOthers) {
  using K = ui::Key;
  // An empty `key` means that mapKey must return nothing; `letter` is 0 unless the key is a
  // Letter, so Ctrl+A expects SelectAll with 0.
  struct Case {
    const char* what;
    SDL_Keycode sym;
    Uint16 mod;
    std::optional<K> key;
    char letter;
  };
  // clang-format off
  const Case cases[] = {
      {"Tab", SDLK_TAB, KMOD_NONE, K::Tab, 0},
      {"an arrow", SDLK_UP, KMOD_NONE, K::Up, 0},
      {"the keypad's 4 without Num Lock", SDLK_KP_4, KMOD_NONE, K::Left, 0},
      {"the keypad's 2 without Num Lock", SDLK_KP_2, KMOD_SHIFT, K::Down, 0},
      {"the keypad's 8 with Num Lock", SDLK_KP_8, KMOD_NUM, std::nullopt, 0},
      {"the keypad's Enter", SDLK_KP_ENTER, KMOD_NUM, K::Enter, 0},
      {"Return", SDLK_RETURN, KMOD_NONE, K::Enter, 0},
      {"F2", SDLK_F2, KMOD_NONE, K::F2, 0},
      {"F3", SDLK_F3, KMOD_NONE, std::nullopt, 0},
      {"a letter", SDLK_q, KMOD_NONE, K::Letter, 'q'},
      {"a letter with Ctrl", SDLK_n, KMOD_LCTRL, K::Letter, 'n'},
      {"Ctrl+A", SDLK_a, KMOD_RCTRL, K::SelectAll, 0},
      {"A", SDLK_a, KMOD_NONE, K::Letter, 'a'},
      {"a digit", SDLK_1, KMOD_NONE, std::nullopt, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<ui::KeyPress> p = platform::mapKey(keyEvent(c.sym, c.mod));
    // Stops the test on a mismatch, since the lines below dereference both optionals; past it, an
    // empty `p` means an empty `c.key` too.
    ASSERT_EQ(p.has_value(), c.key.has_value());
    if (!p) continue;
    EXPECT_EQ(p->key, *c.key);
    EXPECT_EQ(p->letter, c.letter);
    // KMOD_CTRL holds both sides' bits: KMOD_LCTRL with n and KMOD_RCTRL with a each expect true,
    // KMOD_NUM alone false.
    EXPECT_EQ(p->ctrl, (c.mod & KMOD_CTRL) != 0);
    EXPECT_EQ(p->shift, (c.mod & KMOD_SHIFT) != 0);
  }
  // The table's cases never set Alt or the repeat flag, so one held key checks both.
  const auto held = platform::mapKey(keyEvent(SDLK_LEFT, KMOD_LALT, true));
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->repeat);
  EXPECT_TRUE(held->alt);
}

TEST(InputMap, TheThreeButtonsAndNoOther) {
  EXPECT_EQ(platform::mapButton(SDL_BUTTON_LEFT), ui::MouseButton::Left);
  EXPECT_EQ(platform::mapButton(SDL_BUTTON_MIDDLE), ui::MouseButton::Middle);
  EXPECT_EQ(platform::mapButton(SDL_BUTTON_RIGHT), ui::MouseButton::Right);
  // A side button must give an empty optional, not fall back to one of the three.
  EXPECT_EQ(platform::mapButton(SDL_BUTTON_X1), std::nullopt);
}

}  // namespace
