// Pictures on their way to the screen: decoded, keyed and drawn by the
// painter into a software renderer's surface, and the controls it leaves out
// because a panel covers them. Also the environment the window starts in.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "canvas.h"
#include "platform/draw/fonts.h"
#include "platform/draw/painter.h"
#include "platform/draw/painter_png.h"
#include "platform/window/x11_window_input.h"
#include "scoped_env.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace {

constexpr ui::Color kBack{0, 85, 125};

Uint32 at(SDL_Surface* s, int x, int y) {
  auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
  return reinterpret_cast<const Uint32*>(row)[x] & 0x00FFFFFFu;
}

// The picture's colours read by libpng on its own, three bytes a pixel in
// red, green, blue order: what the screen must show.
std::vector<unsigned char> referenceRgb(const char* name, int& w, int& h) {
  const assets::Asset* a = assets::find(name);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!a || !png_image_begin_read_from_memory(&png, a->begin, std::size_t(a->end - a->begin)))
    return {};
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return {};
  w = int(png.width);
  h = int(png.height);
  return rgb;
}

// Each picture shows exactly its own pixels; where a keyed picture is lime,
// what lies under it shows instead.
TEST(Pictures, ShowTheirOwnPixelsAndTheBackgroundThroughTheLimeKey) {
  struct Case {
    const char* name;
    bool keyed;
  };
  for (Case c : {Case{"pictures/cross_peg.png", true}, Case{"pictures/menu.png", false},
                 Case{"pictures/skin.png", true}}) {
    SCOPED_TRACE(c.name);
    int w = 0, h = 0;
    std::vector<unsigned char> rgb = referenceRgb(c.name, w, h);
    ASSERT_FALSE(rgb.empty());
    SDL_Surface* decoded = platform::loadPictureSurface(c.name);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->w, w);
    EXPECT_EQ(decoded->h, h);
    platform::PixelView view{static_cast<const Uint32*>(decoded->pixels), decoded->w, decoded->h,
                             decoded->pitch};
    EXPECT_EQ(view.usesLimeKey(), c.keyed);
    ui::Form form("Form1", w, h);
    form.setColor(kBack);
    form.add<ui::Image>(nullptr, "picture", 0, 0, w, h).setPicture(c.name);
    Canvas canvas(w, h);
    canvas.draw(form);
    int lime = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = &rgb[(std::size_t(y) * w + x) * 3];
        Uint32 pixel = Uint32(p[0]) << 16 | Uint32(p[1]) << 8 | p[2];
        bool keyed = c.keyed && pixel == 0x0000FF00u;
        lime += keyed;
        wrong += at(canvas.surface, x, y) != (keyed ? 0x0000557Du : pixel);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(lime > 0, c.keyed);
    SDL_FreeSurface(decoded);
  }
}

// The quick reader agrees with libpng on every picture of the game, and
// refuses what it does not know or what is damaged, writing nothing outside
// the destination.
TEST(Pictures, TheQuickReaderReadsEveryPictureAsLibpngDoesAndRefusesDamage) {
  int checked = 0;
  for (const assets::Asset& a : assets::all()) {
    std::string name = a.name;
    if (name.rfind("pictures/", 0) != 0) continue;
    SCOPED_TRACE(name);
    int w = 0, h = 0;
    std::vector<unsigned char> rgb = referenceRgb(a.name, w, h);
    ASSERT_FALSE(rgb.empty());
    const int pitch = 4 * w + 8;  // room to spare at each row's end
    std::vector<Uint32> out(std::size_t(pitch / 4) * h + 4, 0xDEADBEEFu);
    ASSERT_TRUE(
        platform::decodeRgbPng(a.begin, std::size_t(a.end - a.begin), out.data(), pitch, w, h));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = &rgb[(std::size_t(y) * w + x) * 3];
        wrong += out[std::size_t(y) * (pitch / 4) + x] !=
                 (0xFF000000u | Uint32(p[0]) << 16 | Uint32(p[1]) << 8 | p[2]);
      }
    EXPECT_EQ(wrong, 0);
    for (std::size_t i = std::size_t(pitch / 4) * h; i < out.size(); ++i)
      EXPECT_EQ(out[i], 0xDEADBEEFu);
    ++checked;
  }
  EXPECT_GT(checked, 30);

  const assets::Asset* a = assets::find("pictures/cross_peg.png");
  ASSERT_NE(a, nullptr);
  std::vector<unsigned char> file(a->begin, a->end);
  std::vector<Uint32> out(44 * 44 + 16, 0xDEADBEEFu);
  auto tail = [&] {
    for (std::size_t i = 44 * 44; i < out.size(); ++i)
      if (out[i] != 0xDEADBEEFu) return false;
    return true;
  };
  EXPECT_FALSE(platform::decodeRgbPng(file.data(), file.size(), out.data(), 4 * 44, 44, 45));
  EXPECT_FALSE(platform::decodeRgbPng(file.data(), file.size() / 2, out.data(), 4 * 44, 44, 44));
  EXPECT_FALSE(platform::decodeRgbPng(file.data(), file.size(), out.data(), 4 * 44 - 1, 44, 44));
  std::vector<unsigned char> damaged = file;
  damaged[damaged.size() - 20] ^= 0x5A;  // inside the compressed rows
  EXPECT_FALSE(platform::decodeRgbPng(damaged.data(), damaged.size(), out.data(), 4 * 44, 44, 44));
  damaged = file;
  damaged[8 + 8 + 8 + 1] = 6;  // says RGBA: not this reader's kind
  EXPECT_FALSE(platform::decodeRgbPng(damaged.data(), damaged.size(), out.data(), 4 * 44, 44, 44));
  EXPECT_TRUE(tail());
}

TEST(Pictures, BytesThatAreNoPictureAndMissingPicturesDrawNothing) {
  const unsigned char junk[] = "\x89PNG\r\n\x1a\n this is not a picture";
  EXPECT_EQ(platform::decodePng(junk, sizeof junk), nullptr);
  EXPECT_EQ(platform::decodePng(junk, 4), nullptr);
  EXPECT_EQ(platform::loadPictureSurface("pictures/no-such-picture.png"), nullptr);
  ui::Form form("Form1", 20, 20);
  form.setColor(kBack);
  form.add<ui::Image>(nullptr, "gone", 0, 0, 20, 20).setPicture("pictures/no-such-picture.png");
  Canvas canvas(20, 20);
  canvas.draw(form);
  EXPECT_EQ(at(canvas.surface, 10, 10), 0x0000557Du);
}

// A control that a higher panel covers whole is not drawn (nor decoded at
// start); a control that shows in part still is.
TEST(Pictures, OnlyControlsWhollyUnderAShownPanelCountAsHidden) {
  ui::Form form("Form1", 200, 200);
  auto& under = form.add<ui::Image>(nullptr, "under", 20, 20, 30, 30);
  auto& edge = form.add<ui::Image>(nullptr, "edge", 90, 20, 30, 30);  // sticks out
  auto& box = form.add<ui::Panel>(nullptr, "box", 10, 10, 100, 100);
  auto& inside = form.add<ui::Image>(&box, "inside", 5, 5, 10, 10);
  auto& lid = form.add<ui::Panel>(nullptr, "lid", 0, 0, 150, 150);
  auto& onLid = form.add<ui::Image>(&lid, "onLid", 5, 5, 10, 10);
  EXPECT_TRUE(platform::Painter::hiddenUnderPanel(under));
  EXPECT_TRUE(platform::Painter::hiddenUnderPanel(edge));    // the lid covers it
  EXPECT_TRUE(platform::Painter::hiddenUnderPanel(inside));  // its panel lies under the lid
  EXPECT_FALSE(platform::Painter::hiddenUnderPanel(onLid));
  lid.hide();
  EXPECT_TRUE(platform::Painter::hiddenUnderPanel(under));
  EXPECT_FALSE(platform::Painter::hiddenUnderPanel(edge));
  EXPECT_FALSE(platform::Painter::hiddenUnderPanel(inside));
  EXPECT_FALSE(platform::Painter::hiddenUnderPanel(box));
}

TEST(StartEnvironment, OnlyALocalInputMethodIsPutOff) {
  struct Case {
    const char* xmodifiers;
    bool local;
  };
  for (Case c : {Case{nullptr, true}, Case{"", true}, Case{"@im=", true}, Case{"@im=local", true},
                 Case{"@im=none", true}, Case{"@im=ibus", false}, Case{"@im=fcitx@x=y", false},
                 Case{"@x=y", true}})
    EXPECT_EQ(platform::namesLocalInputMethod(c.xmodifiers), c.local)
        << (c.xmodifiers ? c.xmodifiers : "(unset)");
}

// Programs the game starts later (the browser, the manual) see the player's
// own environment again.
TEST(StartEnvironment, IsPutBackAsItWasAfterSdlStarts) {
  auto value = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  ScopedEnv display("DISPLAY", ":99"), driver("SDL_VIDEODRIVER", nullptr),
      runtime("XDG_RUNTIME_DIR", nullptr);  // no session bus there
  ScopedEnv xmodifiers("XMODIFIERS", nullptr), bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  struct Case {
    const char* xmodifiers;
    const char* bus;
    bool deferred;
  };
  for (Case c : {Case{nullptr, nullptr, true}, Case{"@im=ibus", "unix:path=/run/bus", false},
                 Case{"@im=none", nullptr, true}}) {
    xmodifiers.set(c.xmodifiers);
    bus.set(c.bus);
    {
      platform::StartupEnvironment env;
      EXPECT_EQ(env.inputMethodDeferred(), c.deferred);
      // SDL then opens no local input method.
      if (c.deferred) {
        EXPECT_FALSE(platform::namesLocalInputMethod(std::getenv("XMODIFIERS")));
      }
      if (!c.bus) {
        EXPECT_TRUE(value("DBUS_SESSION_BUS_ADDRESS").has_value());
      }
    }
    EXPECT_EQ(value("XMODIFIERS"),
              c.xmodifiers ? std::optional<std::string>(c.xmodifiers) : std::nullopt);
    EXPECT_EQ(value("DBUS_SESSION_BUS_ADDRESS"),
              c.bus ? std::optional<std::string>(c.bus) : std::nullopt);
  }
}

}  // namespace
