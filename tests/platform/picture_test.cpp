// Pictures on their way to the screen: packed at the build, keyed and drawn
// by the painter into a surface. Also the environment the window starts in.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/packed_picture.h"
#include "canvas.h"
#include "platform/draw/fonts.h"
#include "platform/draw/painter.h"
#include "platform/draw/pictures.h"
#include "platform/window/x11_window_input.h"
#include "scoped_env.h"
#include "source_pictures.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace {

// Follows pictures from their packed runs to the pixels of a surface and compares them with the
// source PNG files, which referenceRgb decodes separately so that both sides do not share one
// reader. The drawing tests go through a form and a Canvas, or call drawPacked directly to try
// clipping and enlarging. Another test builds a tiny packed picture by hand and spoils it one word
// at a time. The last two check which XMODIFIERS values count as local and that StartupEnvironment
// undoes its changes when it goes out of scope.
constexpr ui::Color kBack{0, 85, 125};

// The pitch counts bytes and may exceed four times the width, so the row is found in bytes before
// it is read as 32-bit pixels. The mask drops the top byte, which holds no colour.
Uint32 at(SDL_Surface* s, int x, int y) {
  auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
  return reinterpret_cast<const Uint32*>(row)[x] & 0x00FFFFFFu;
}

// The picture's colours read by libpng on its own, three bytes a pixel in
// red, green, blue order: what the screen must show.
std::vector<unsigned char> referenceRgb(const std::string& name, int& w, int& h) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, sourcePicturePath(name).c_str())) return {};
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer from it: three bytes
  // a pixel, with no padding between rows. On failure the result is empty and the caller's w and h
  // may be unset, so callers check for emptiness first.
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
    int factor = 0;
    std::optional<assets::PackedPicture> packed = platform::packedPictureFor(c.name, 1, factor);
    ASSERT_TRUE(packed);
    EXPECT_EQ(factor, 1);
    EXPECT_EQ(packed->width(), w);
    EXPECT_EQ(packed->height(), h);
    EXPECT_EQ(packed->keyed(), c.keyed);
    // The form is exactly as large as the picture, so pixel (x, y) of the canvas is pixel (x, y)
    // of the file.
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
        // Lime is see-through only in a keyed picture; in any other it is a colour like the rest
        // and must reach the screen.
        bool keyed = c.keyed && pixel == 0x0000FF00u;
        lime += keyed;
        // 0x00557D is kBack as one number: 0, 85 and 125 are 0x00, 0x55 and 0x7D.
        wrong += at(canvas.surface, x, y) != (keyed ? 0x0000557Du : pixel);
      }
    EXPECT_EQ(wrong, 0);
    // A keyed picture must hold some lime, or the loop above would never have tried the key.
    EXPECT_EQ(lime > 0, c.keyed);
  }
}

// The build packs every picture of every factor: its runs hold the PNG
// file's pixels, and those of the lime key exactly are see-through when the
// bottom-left pixel is lime.
TEST(Pictures, EveryPackedPictureHoldsItsFilesPixels) {
  int checked = 0;
  for (const char* folder : {"pictures", "pictures@2x", "pictures@3x"})
    for (const auto& file : std::filesystem::directory_iterator(sourcePicturePath(folder))) {
      if (file.path().extension() != ".png") continue;
      const std::string name = std::string(folder) + "/" + file.path().filename().string();
      SCOPED_TRACE(name);
      int w = 0, h = 0;
      std::vector<unsigned char> rgb = referenceRgb(name, w, h);
      ASSERT_FALSE(rgb.empty());
      // The last four characters, ".png", give way to ".runs": "pictures/skin.png" is looked up as
      // "pictures/skin.runs".
      const assets::Asset* runs = assets::find(name.substr(0, name.size() - 4) + ".runs");
      ASSERT_NE(runs, nullptr);
      std::optional<assets::PackedPicture> p = assets::PackedPicture::read(runs->bytes());
      ASSERT_TRUE(p);
      ASSERT_EQ(p->width(), w);
      ASSERT_EQ(p->height(), h);
      // Signed and wider than a colour, so that it compares directly with pixel(), which gives -1
      // where the picture is see-through.
      auto colour = [&](int x, int y) {
        const unsigned char* q = &rgb[(std::size_t(y) * w + x) * 3];
        return std::int64_t(q[0]) << 16 | std::int64_t(q[1]) << 8 | q[2];
      };
      const bool keyed = colour(0, h - 1) == 0x00FF00;
      EXPECT_EQ(p->keyed(), keyed);
      int wrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const std::int64_t c = colour(x, y);
          wrong += p->pixel(x, y) != (keyed && c == 0x00FF00 ? -1 : c);
        }
      EXPECT_EQ(wrong, 0);
      ++checked;
    }
  // Without a lower bound, folders with no PNG files in them would let the test pass with nothing
  // compared.
  EXPECT_GT(checked, 100);
  // The program holds the runs, not the files.
  EXPECT_EQ(assets::find("pictures/skin.png"), nullptr);
}

// A picture is drawn inside the target's clip rectangle only, each pixel a
// block of the size asked for, and leaves the target's own pixels where it
// is see-through.
TEST(Pictures, AreDrawnInsideTheClipEachPixelABlock) {
  int factor = 0;
  std::optional<assets::PackedPicture> peg =
      platform::packedPictureFor("pictures/cross_peg.png", 1, factor);
  ASSERT_TRUE(peg);
  ASSERT_TRUE(peg->keyed());
  for (int grow : {1, 2, 3}) {
    SCOPED_TRACE(grow);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 160, 160, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(s, nullptr);
    // Filled before the clip is set, because SDL_FillRect respects the clip and would leave the
    // rest of the surface without the known colour.
    SDL_FillRect(s, nullptr, 0x123456);
    // Covers columns 17 to 77 and rows 9 to 91. The right edge cuts through a block when
    // enlarging: column 77 is 72 from x0, the first column of a block at both 2 and 3, and the
    // rest of that block must stay undrawn.
    const SDL_Rect clip{17, 9, 61, 83};
    SDL_SetClipRect(s, &clip);
    const int x0 = 5, y0 = 3;
    platform::drawPacked(*peg, s, x0, y0, grow);
    int wrong = 0, drawn = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        std::int64_t want = 0x123456;
        const bool inClip =
            x >= clip.x && y >= clip.y && x < clip.x + clip.w && y < clip.y + clip.h;
        if (inClip && x >= x0 && y >= y0) {
          // Maps a target pixel back to its source: at grow 3, x = 20 gives (20 - 5) / 3 = 5.
          // Beyond the picture pixel() gives -1, so the fill colour stays expected there.
          const std::int64_t p = peg->pixel((x - x0) / grow, (y - y0) / grow);
          if (p >= 0) want = p;
        }
        drawn += want != 0x123456;
        wrong += at(s, x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(drawn, 200);
    SDL_FreeSurface(s);
  }
}

// Packed bytes of another kind, damaged or cut short are refused whole.
TEST(Pictures, PackedBytesThatAreDamagedAreRefused) {
  // A keyed picture of 3 x 2: a fill and a copy on row 0, a skip and a copy
  // on row 1.
  std::vector<std::uint32_t> words = {0, 3, 2, assets::kPackedKeyed, 4, 2, 0, 2};
  // Words 0 to 5 are the header: magic, width, height, flags, four runs, two pool colours. Words 6
  // and 7 give each row's first run, 0 and 2. The runs follow from word 8, two words each, and the
  // pool is words 16 and 17. The damage cases below rely on these positions.
  std::memcpy(&words[0], assets::kPackedMagic, 4);
  // Copying the struct's first four bytes keeps length and kind in the machine's own layout
  // instead of assuming a byte order.
  auto first = [](std::uint16_t length, std::uint16_t kind) {  // a run's first word
    assets::PackedRun r{length, kind, 0};
    std::uint32_t w = 0;
    std::memcpy(&w, &r, 4);
    return w;
  };
  auto run = [&](std::uint16_t length, std::uint16_t kind, std::uint32_t value) {
    words.push_back(first(length, kind));
    words.push_back(value);
  };
  run(2, assets::PackedRun::Fill, 0xFF112233u);
  run(1, assets::PackedRun::Copy, 0);
  run(1, assets::PackedRun::Skip, 0);
  // Both copies start at pool entry 0, so runs may share colours. This one covers x = 1 and 2,
  // which makes pixel (2, 1) pool entry 1, 0xDDEEFF.
  run(2, assets::PackedRun::Copy, 0);
  words.push_back(0xFFAABBCCu);
  words.push_back(0xFFDDEEFFu);
  auto bytes = [](const std::vector<std::uint32_t>& w) {
    return std::string_view(reinterpret_cast<const char*>(w.data()), w.size() * 4);
  };
  std::optional<assets::PackedPicture> ok = assets::PackedPicture::read(bytes(words));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->pixel(1, 0), 0x112233);
  EXPECT_EQ(ok->pixel(2, 0), 0xAABBCC);
  EXPECT_EQ(ok->pixel(0, 1), -1);
  EXPECT_EQ(ok->pixel(2, 1), 0xDDEEFF);
  EXPECT_EQ(ok->pixel(3, 1), -1);  // outside

  struct Case {
    const char* what;
    std::size_t word;
    std::uint32_t value;
  };
  // Each case changes one word of a picture just shown to be accepted, so that word alone causes
  // the refusal. Word 11, for example, is where the first copy starts: 2 lies past a pool whose
  // entries are 0 and 1.
  for (Case c : {Case{"another kind", 0, 0x31424D42u}, Case{"no width", 1, 0},
                 Case{"a flag unknown", 3, 3}, Case{"not keyed, yet a skip", 3, 0},
                 Case{"more runs than bytes", 4, 5}, Case{"a row's first run past the end", 7, 4},
                 Case{"a run past the row's end", 8, first(4, assets::PackedRun::Fill)},
                 Case{"a run of no pixels", 8, first(0, assets::PackedRun::Fill)},
                 Case{"a kind unknown", 8, first(2, 7)}, Case{"a copy past the pool", 11, 2}}) {
    std::vector<std::uint32_t> damaged = words;
    damaged[c.word] = c.value;
    EXPECT_FALSE(assets::PackedPicture::read(bytes(damaged))) << c.what;
  }
  std::vector<std::uint32_t> cut(words.begin(), words.end() - 1);
  EXPECT_FALSE(assets::PackedPicture::read(bytes(cut))) << "cut short";
  std::vector<std::uint32_t> longer = words;
  longer.push_back(0);
  EXPECT_FALSE(assets::PackedPicture::read(bytes(longer))) << "bytes after the pool";
  // Dropping the first byte moves the start off its four-byte boundary.
  EXPECT_FALSE(assets::PackedPicture::read(bytes(words).substr(1))) << "not aligned";
  EXPECT_FALSE(assets::PackedPicture::read({})) << "nothing";
}

TEST(Pictures, BytesThatAreNoPictureAndMissingPicturesDrawNothing) {
  // Begins with the full eight-byte PNG signature, so looking at the signature alone is not enough
  // to refuse it; the call with 4 bytes has only half of that signature.
  const unsigned char junk[] = "\x89PNG\r\n\x1a\n this is not a picture";
  EXPECT_EQ(platform::decodePng(junk, sizeof junk), nullptr);
  EXPECT_EQ(platform::decodePng(junk, 4), nullptr);
  EXPECT_EQ(platform::loadPictureSurface("icon/no-such-icon.png"), nullptr);
  int factor = 0;
  EXPECT_FALSE(platform::packedPictureFor("pictures/no-such-picture.png", 2, factor));
  EXPECT_FALSE(platform::packedPictureFor("icon/icon-32.png", 1, factor));
  ui::Form form("Form1", 20, 20);
  form.setColor(kBack);
  form.add<ui::Image>(nullptr, "gone", 0, 0, 20, 20).setPicture("pictures/no-such-picture.png");
  Canvas canvas(20, 20);
  canvas.draw(form);
  EXPECT_EQ(at(canvas.surface, 10, 10), 0x0000557Du);
}

TEST(StartEnvironment, OnlyALocalInputMethodIsPutOff) {
  struct Case {
    const char* xmodifiers;
    bool local;
  };
  // A value without an @im= entry counts as local, just like an unset or empty one.
  for (Case c : {Case{nullptr, true}, Case{"", true}, Case{"@im=", true}, Case{"@im=local", true},
                 Case{"@im=none", true}, Case{"@im=ibus", false}, Case{"@im=fcitx@x=y", false},
                 Case{"@x=y", true}})
    EXPECT_EQ(platform::namesLocalInputMethod(c.xmodifiers), c.local)
        << (c.xmodifiers ? c.xmodifiers : "(unset)");
}

// Programs the game starts later (the browser, the manual) see the player's
// own environment again.
TEST(StartEnvironment, IsPutBackAsItWasAfterSdlStarts) {
  // Keeps unset apart from set but empty, a difference that getenv shows only as null against "".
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
      // Lives only in this inner block: the checks inside see the changed environment, those after
      // it what the destructor put back.
      platform::StartupEnvironment env;
      EXPECT_EQ(env.inputMethodDeferred(), c.deferred);
      // SDL then opens no local input method.
      if (c.deferred) {
        EXPECT_FALSE(platform::namesLocalInputMethod(std::getenv("XMODIFIERS")));
      }
      if (!c.bus) {
        // With no bus address given, one is set for as long as env lives; the check after the
        // block expects it to be unset again.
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
