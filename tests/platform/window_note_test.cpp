// The notes over the window and the work other threads post to the window's
// thread, under SDL's dummy video driver: where each note lies (inside the
// window's outline, clear of the holes of both boards, the counters and the
// flags), that it is drawn in the tooltips' face, and that posted work wakes
// the waiting event loop and runs on the window's thread, in order.
#include "platform/draw/window_note.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/hints.h"
#include "app/main_window.h"
#include "assets/assets.h"
#include "canvas.h"
#include "dummy_platform.h"
#include "null_services.h"
#include "platform/draw/fonts.h"
#include "platform/draw/painter.h"
#include "platform/draw/tip_face.h"
#include "platform/loop/platform.h"
#include "platform/window/shape.h"
#include "platform/window/tooltip_window.h"
#include "source_pictures.h"

namespace {

const std::vector<std::string> kNotes = {app::Hints::kNoWinCzech, app::Hints::kNoWinEnglish,
                                         app::Hints::kDeadEndCzech, app::Hints::kDeadEndEnglish};

class WindowNote : public DummyPlatformSuite {
 protected:
  platform::FontLibrary fonts;
};

bool overlaps(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b); }

TEST_F(WindowNote, LiesInsideTheOutlineClearOfTheHolesTheCountersAndTheFlags) {
  const assets::Asset* region = assets::find("region.txt");
  ASSERT_NE(region, nullptr);
  const std::vector<platform::ShapeRect> outline = platform::parseRegion(region->bytes());
  ASSERT_FALSE(outline.empty());
  SDL_Surface* skin = loadSourcePicture("pictures/skin.png");
  ASSERT_NE(skin, nullptr);
  // What the note must not cover, read from the window's real layout.
  testing_support::RecordingServices rec;
  app::MainWindow win(rec.services(), "tiberlund");
  std::vector<std::pair<std::string, SDL_Rect>> keepClear;
  auto box = [&](const std::string& name) {
    const ui::Control& c = win.form().get<ui::Control>(name);
    keepClear.push_back({name, {c.windowLeft(), c.windowTop(), c.width(), c.height()}});
  };
  for (int n = 1; n <= game::kCrossHoles; ++n) box("button" + std::to_string(n));
  for (int n = 1; n <= game::kTriangleHoles; ++n) box("buttonb" + std::to_string(n));
  for (const char* name : {"Image11", "Image12", "Image1", "Image2", "Panel2"}) box(name);
  // The counters grow to the left from x = 468: room for four digits.
  keepClear.push_back({"kameny", {400, 219, 68, 20}});
  keepClear.push_back({"skore", {400, 259, 68, 20}});

  for (const std::string& text : kNotes) {
    SCOPED_TRACE(text);
    const SDL_Rect note = platform::noteBox(fonts, text);
    const SDL_Point size = platform::tooltipSize(fonts, text);
    EXPECT_EQ(note.w, size.x) << "the text does not fit";
    EXPECT_EQ(note.h, size.y);
    EXPECT_GT(note.w, 40);
    for (const auto& [name, r] : keepClear) EXPECT_FALSE(overlaps(note, r)) << name;
    // Every pixel in the window's outline and not keyed away by the skin
    // (the skin is drawn 4 pixels to the left).
    int outside = 0;
    for (int y = note.y; y < note.y + note.h; ++y)
      for (int x = note.x; x < note.x + note.w; ++x) {
        bool in = false;
        for (const platform::ShapeRect& r : outline)
          in = in || (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h);
        outside += !in || pixelsOf(skin).isLime(x + 4, y);
      }
    EXPECT_EQ(outside, 0);
  }
  SDL_FreeSurface(skin);
}

TEST_F(WindowNote, IsDrawnInTheTooltipsFaceOverTheControlsAndGoesWhenCleared) {
  ui::Form form("Form1", 592, 460);
  form.setColor({0, 85, 125});
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, 592, 460, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(shot, nullptr);
  auto pixel = [&](int x, int y) {
    return static_cast<const Uint32*>(shot->pixels)[y * (shot->pitch / 4) + x] & 0xFFFFFFu;
  };
  {
    platform::Painter painter(shot, fonts);
    const std::string text = app::Hints::kNoWinCzech;
    const SDL_Rect note = platform::noteBox(fonts, text);
    painter.setNote(text);
    painter.draw(form);
    for (auto [x, y] : {std::pair{note.x, note.y},
                        {note.x + note.w - 1, note.y + note.h - 1},
                        {note.x + note.w / 2, note.y},
                        {note.x, note.y + note.h / 2}})
      EXPECT_EQ(pixel(x, y), 0x000000u) << "frame at " << x << "," << y;
    EXPECT_EQ(pixel(note.x + 2, note.y + 1), 0xFFFFE1u);
    int ink = 0;
    for (int y = note.y + 1; y < note.y + note.h - 1; ++y)
      for (int x = note.x + 1; x < note.x + note.w - 1; ++x) ink += pixel(x, y) < 0x808080u;
    EXPECT_GT(ink, 60) << "no text";
    EXPECT_EQ(pixel(note.x - 1, note.y - 1), 0x00557Du);  // the window's colour around it
    EXPECT_EQ(pixel(note.x + note.w, note.y + note.h), 0x00557Du);

    painter.setNote({});
    painter.draw(form);
    int left = 0;
    for (int y = note.y; y < note.y + note.h; ++y)
      for (int x = note.x; x < note.x + note.w; ++x) left += pixel(x, y) != 0x00557Du;
    EXPECT_EQ(left, 0);
  }
  SDL_FreeSurface(shot);
}

TEST_F(WindowNote, PostedWorkWakesTheWaitingLoopAndRunsOnTheWindowsThreadInOrder) {
  ui::Form form("Form1", 120, 80);  // no timer: the loop waits for events alone
  ui::Services services = plat_->services();
  ASSERT_NE(services.thread, nullptr);
  form.setServices(services);
  form.setCaption("Tiberlund");
  const std::thread::id windowThread = std::this_thread::get_id();
  std::vector<int> ran;
  std::vector<bool> onWindowThread;
  std::atomic<bool> done{false};
  std::thread poster, watchdog;
  const int code = plat_->run(form, [&] {
    poster = std::thread([&] {
      // Late enough for the loop to be asleep in its wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (int i = 1; i <= 3; ++i)
        services.thread->post([&, i] {
          ran.push_back(i);
          onWindowThread.push_back(std::this_thread::get_id() == windowThread);
          if (i == 3) {
            done = true;
            form.close();
          }
        });
    });
    watchdog = std::thread([&] {
      for (int i = 0; i < 300 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (done) return;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
  });
  poster.join();
  watchdog.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(done) << "the loop never woke for the posted work";
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(onWindowThread, (std::vector<bool>{true, true, true}));
}

}  // namespace
