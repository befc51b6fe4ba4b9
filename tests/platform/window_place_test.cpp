// Where the game window goes on the screen: centred where it fits, else with
// its upper-left corner at the screen's, axis by axis.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/loop/game_window.h"

namespace {

TEST(WindowPlace, CentredInEachAxisItFitsElseAtTheScreensEdge) {
  struct Case {
    const char* what;
    SDL_Rect screen;
    int w, h;
    int x, y;
  };
  const Case cases[] = {
      {"a screen it fits on", {0, 0, 1024, 768}, 592, 460, 216, 154},
      {"an odd room left over", {0, 0, 1025, 769}, 592, 460, 216, 154},
      {"a screen just its size", {0, 0, 592, 460}, 592, 460, 0, 0},
      {"a screen smaller every way", {0, 0, 320, 240}, 592, 460, 0, 0},
      {"too low only", {0, 0, 1024, 300}, 592, 460, 216, 0},
      {"too narrow only", {0, 0, 500, 768}, 592, 460, 0, 154},
      {"a second screen right of the first", {1920, 0, 320, 240}, 592, 460, 1920, 0},
      {"a screen at negative coordinates", {-1024, -100, 1024, 768}, 592, 460, -808, 54},
      {"at 2x on a 1080p screen", {0, 0, 1920, 1080}, 1184, 920, 368, 80},
  };
  for (const Case& c : cases) {
    const SDL_Point at = platform::windowPlace(c.screen, c.w, c.h);
    EXPECT_EQ(at.x, c.x) << c.what;
    EXPECT_EQ(at.y, c.y) << c.what;
  }
}

}  // namespace
