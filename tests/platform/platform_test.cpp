// The platform under SDL's dummy video driver: fonts, and the event loop's
// activation and end.
#include "platform/loop/platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dummy_platform.h"
#include "platform/draw/fonts.h"
#include "ui/controls.h"

namespace {

const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class PlatformTest : public DummyPlatformSuite {};

TEST_F(PlatformTest, AddedFontFilesAreFoundByTheirFamilyIgnoringCase) {
  ui::Services s = plat_->services();
  ASSERT_NE(s.fonts, nullptr);
  ASSERT_NE(s.text, nullptr);
  EXPECT_FALSE(s.fonts->addFontFile("/no/such/font.ttf"));
  std::string notAFont = ::testing::TempDir() + "/not-a-font.ttf";
  std::ofstream(notAFont) << "not a font at all";
  EXPECT_FALSE(s.fonts->addFontFile(notAFont));
  if (!std::filesystem::exists(kMono)) GTEST_SKIP() << kMono << " is not installed";

  // The fallback sans serif is proportional; the added monospace face is not.
  EXPECT_LT(s.text->textWidth("DejaVu Sans Mono", 16, false, "iiii"),
            s.text->textWidth("DejaVu Sans Mono", 16, false, "MMMM"));
  ASSERT_TRUE(s.fonts->addFontFile(kMono));
  for (const char* name : {"DejaVu Sans Mono", "dejavu sans MONO"})
    EXPECT_EQ(s.text->textWidth(name, 16, false, "iiii"),
              s.text->textWidth(name, 16, false, "MMMM"))
        << name;
  EXPECT_EQ(s.text->textWidth("DejaVu Sans Mono", 16, false, ""), 0);
  // Sizes are pixels: twice the size, twice the advance (within rounding).
  int w16 = s.text->textWidth("DejaVu Sans Mono", 16, false, "0000000000");
  int w32 = s.text->textWidth("DejaVu Sans Mono", 32, false, "0000000000");
  EXPECT_NEAR(w32, 2 * w16, 10);
}

TEST_F(PlatformTest, AHugeTextIsMeasuredAndDrawnOnlyAsFarAsItCanShow) {
  // A score file line of megabytes ends up in a label: only its start counts.
  std::string huge(2'000'000, '7');
  std::string_view prefix = platform::drawablePrefix(huge);
  EXPECT_EQ(prefix.size(), platform::kMaxDrawnTextBytes);
  ui::Services s = plat_->services();
  EXPECT_EQ(s.text->textWidth("", 16, true, huge), s.text->textWidth("", 16, true, prefix));
  // The cut never splits a character.
  std::string czech = "x";
  while (czech.size() < 3000) czech += "\u017e";  // two bytes each, after the one-byte x
  std::string_view cut = platform::drawablePrefix(czech);
  EXPECT_EQ(cut.size() % 2, 1u);
  EXPECT_LE(cut.size(), platform::kMaxDrawnTextBytes);
}

TEST_F(PlatformTest, TheCounterFontProvidesTheFamilyTheLabelsAskFor) {
  std::string path = std::string(TIBERLUND_SOURCE_DIR) + "/data/thorazin.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "data/thorazin.ttf does not exist yet";
  ui::Services s = plat_->services();
  int before = s.text->textWidth("thorazin", 16, true, "1234567890");
  ASSERT_TRUE(s.fonts->addFontFile(path));
  int after = s.text->textWidth("thorazin", 16, true, "1234567890");
  EXPECT_GT(after, 0);
  EXPECT_NE(before, after) << "the labels still measure in the substitute font";
}

// The window the platform made for the form, found by its title.
SDL_Window* windowTitled(const char* title) {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == title)
      return w;
  return nullptr;
}

void pushWindowEvent(SDL_Window* w, Uint8 what) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.windowID = SDL_GetWindowID(w);
  ev.window.event = what;
  SDL_PushEvent(&ev);
}

TEST_F(PlatformTest, RunShowsTheWindowActivatesOnceAndEndsOnACloseRequest) {
  ui::Form form("Form1", 120, 80);
  form.setServices(plat_->services());
  form.setCaption("Tiberlund");
  auto& label = form.add<ui::Label>(nullptr, "skore", 10, 10, 21, 20);
  label.setAlignment(ui::Align::Right);
  label.setFontName("no such family");
  label.setCaption("00");
  int activations = 0;
  int code = plat_->run(form, [&] {
    ++activations;
    // The window loses and gets the focus, and hides and shows, before the
    // close request: none of it activates it again.
    SDL_Window* w = windowTitled("Tiberlund");
    EXPECT_NE(w, nullptr);
    if (w)
      for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED,
                         SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN})
        pushWindowEvent(w, what);
    SDL_Event quit{};
    quit.type = SDL_QUIT;  // as a close request of the system: ends the run
    SDL_PushEvent(&quit);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(activations, 1);
  // run() measured the label with the real fonts; its right edge stayed.
  EXPECT_EQ(label.left() + label.width(), 31);
  EXPECT_EQ(label.width(), form.services().text->textWidth("", 16, false, "00"));
  EXPECT_NE(label.width(), 21);
}

}  // namespace
