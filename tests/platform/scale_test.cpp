// The window at a factor: which factor the desktop asks for, the shape at a
// factor, and the painter drawing window pixels as blocks of device pixels,
// the pictures drawn for the factor and the text rasterised at its size.
#include "platform/draw/scale.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "assets/assets.h"
#include "assets/packed_picture.h"
#include "canvas.h"
#include "null_services.h"
#include "shape_of_pixels.h"
#include "source_pictures.h"
#include "platform/draw/fonts.h"
#include "platform/draw/key_ring.h"
#include "platform/draw/painter.h"
#include "platform/window/shape.h"
#include "platform/window/window_shape.h"
#include "platform/window/x11_window.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace {

TEST(Factor, ComesFromGdkScaleElseXftDpiAndFitsTheScreen) {
  struct Case {
    const char* gdkScale;
    const char* xftDpi;
    int screenW, screenH;
    int factor;
  };
  const Case cases[] = {
      {nullptr, nullptr, 3840, 2160, 1},
      {"2", nullptr, 3840, 2160, 2},
      {"3", "96", 3840, 2160, 3},  // GDK_SCALE first
      {"1", "192", 3840, 2160, 1},
      {"4", nullptr, 3840, 2160, 4},
      {nullptr, "96", 3840, 2160, 1},
      {nullptr, "143.9", 3840, 2160, 1},
      {nullptr, "144", 3840, 2160, 2},
      {nullptr, "192", 3840, 2160, 2},
      {nullptr, "239", 3840, 2160, 2},
      {nullptr, "240", 3840, 2160, 3},
      {nullptr, "384", 3840, 2160, 3},
      // GDK_SCALE that is no factor: Xft.dpi decides.
      {"0", "192", 3840, 2160, 2},
      {"5", nullptr, 3840, 2160, 1},
      {"1.5", "288", 3840, 2160, 3},
      {"2x", nullptr, 3840, 2160, 1},
      {"", "192", 3840, 2160, 2},
      {" 2 ", nullptr, 3840, 2160, 2},
      {"-2", nullptr, 3840, 2160, 1},
      // Xft.dpi that is no number.
      {nullptr, "lots", 3840, 2160, 1},
      {nullptr, "-192", 3840, 2160, 1},
      {nullptr, "192dpi", 3840, 2160, 1},
      {nullptr, "inf", 3840, 2160, 1},
      // Stepped down until 592 x 460 times the factor fits.
      {"3", nullptr, 1920, 1080, 2},
      {"4", nullptr, 1920, 1200, 2},
      {"4", nullptr, 2368, 1840, 4},
      {"4", nullptr, 2367, 1840, 3},
      {nullptr, "192", 1366, 768, 1},
      {"2", nullptr, 1184, 919, 1},
      {"2", nullptr, 500, 400, 1},  // not even 1x fits: still 1
      {"3", nullptr, 0, 0, 3},      // a screen of unknown size is no limit
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::chooseScale(c.gdkScale, c.xftDpi, c.screenW, c.screenH, 592, 460), c.factor)
        << "GDK_SCALE " << (c.gdkScale ? c.gdkScale : "unset") << ", Xft.dpi "
        << (c.xftDpi ? c.xftDpi : "unset") << ", screen " << c.screenW << " x " << c.screenH;
}

TEST(Factor, XftDpiIsReadFromTheResourcesAsXlibMatchesThem) {
  struct Case {
    const char* resources;
    std::string dpi;
  };
  const Case cases[] = {
      {"Xft.dpi:\t192\n", "192"},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", "144"},
      {"Xft*dpi: 240\n", "240"},
      {"*dpi: 288\n", "288"},
      {"Xft.dpi: 96\nXft.dpi: 192\n", "192"},  // the later line wins
      {"Xft.antialias: 1\n", ""},
      {"xterm*faceSize: 12\n", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::xftDpiOf(c.resources), c.dpi) << (c.resources ? c.resources : "(none)");
}

TEST(Factor, DeviceCoordinatesFallIntoTheirWindowPixel) {
  for (int k : {1, 2, 3}) {
    for (int x = -7; x < 12; ++x) {
      const int w = platform::toWindowPixels(x, k);
      EXPECT_LE(w * k, x) << x << " at " << k;
      EXPECT_GT((w + 1) * k, x) << x << " at " << k;
      EXPECT_GE(platform::ceilToWindowPixels(x, k) * k, x);
      EXPECT_LT((platform::ceilToWindowPixels(x, k) - 1) * k, x);
    }
  }
}

// The window's shape at each factor, from the skin's packed runs, is the
// shape worked out from the skin's own pixels as its PNG file holds them (the
// region less the lime ones), and the 1x shape with its rectangles scaled:
// the outline has no seam at any factor.
TEST(Factor, TheShapeFromThePackedSkinIsTheShapeOfItsLimePixelsAndThe1xShapeScaled) {
  testing_support::RecordingServices rec;
  app::MainWindow win(rec.services(), "tiberlund");
  const ui::Form& form = win.form();
  const auto& skin = static_cast<const ui::Image&>(*form.dragControl());
  ASSERT_EQ(skin.picture(), "pictures/skin.png");
  const assets::Asset* r = assets::find("region.txt");
  ASSERT_NE(r, nullptr);
  const std::vector<platform::ShapeRect> region = platform::parseRegion(r->bytes());
  auto packedShape = [&](int k) {
    int factor = 0;
    std::optional<assets::PackedPicture> packed =
        platform::packedPictureFor(skin.picture(), k, factor);
    EXPECT_TRUE(packed);
    EXPECT_EQ(factor, k == 4 ? 2 : k);  // no skin is drawn for 4: the 2x one, doubled
    return packed ? platform::windowShape(form, region, &*packed, factor, k)
                  : std::vector<platform::ShapeRect>{};
  };
  const std::vector<platform::ShapeRect> at1 = packedShape(1);
  ASSERT_GT(at1.size(), 10u);
  for (int k : {1, 2, 3, 4}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(packedShape(k), platform::scaleRects(at1, k));
    if (k == 4) continue;
    SDL_Surface* png = loadSourcePicture(
        k == 1 ? "pictures/skin.png" : "pictures@" + std::to_string(k) + "x/skin.png");
    ASSERT_NE(png, nullptr);
    const int left = skin.windowLeft() + skin.pictureLeft(),
              top = skin.windowTop() + skin.pictureTop();
    const std::vector<platform::ShapeRect> fromPixels = shapeOfPixels(
        platform::scaleRects(region, k), form.width() * k, form.height() * k,
        [&](int x, int y) { return pixelsOf(png).isLime(x - left * k, y - top * k); });
    EXPECT_EQ(packedShape(k), fromPixels);
    SDL_FreeSurface(png);
  }
}

// Everything the painter draws itself (panels, bevels, the check box's tick
// and focus ring, the list box) is at a factor the 1x drawing with each pixel
// a block; pictures come from the artwork of the factor.
TEST(Factor, ThePainterDrawsEachWindowPixelAsABlockAndThePicturesOfTheFactor) {
  ui::Form form("Form1", 120, 120);
  form.setColor({0, 85, 125});
  auto& panel = form.add<ui::Panel>(nullptr, "panel", 4, 4, 100, 60);
  panel.setColor({0, 35, 70});
  auto& check = form.add<ui::CheckBox>(&panel, "check", 6, 5, 13, 13);
  check.setChecked(true);
  form.add<ui::CheckBox>(&panel, "plain", 26, 5, 13, 13);
  form.add<ui::EditBox>(&panel, "edit", 6, 24, 60, 21);
  form.add<ui::ListBox>(&panel, "list", 70, 24, 17, 17);
  form.add<ui::Image>(nullptr, "peg", 70, 70, 44, 44).setPicture("pictures/cross_peg.png");
  form.setFocus(&check);
  for (int k : {2, 3}) {
    SCOPED_TRACE(k);
    Canvas one(120, 120, 1), big(120, 120, k);
    one.draw(form);
    big.draw(form);
    int wrong = 0;
    for (int y = 0; y < 120 * k; ++y)
      for (int x = 0; x < 120 * k; ++x)
        if (!(x >= 70 * k && y >= 70 * k))  // the picture: its own artwork
          wrong += big.at(x, y) != one.at(x / k, y / k);
    EXPECT_EQ(wrong, 0);
    // The peg is the one drawn for the factor, pixel for pixel where it is
    // not keyed.
    SDL_Surface* pic =
        loadSourcePicture("pictures@" + std::to_string(k) + "x/cross_peg.png");
    ASSERT_NE(pic, nullptr);
    ASSERT_EQ(pic->w, 44 * k);
    int same = 0, drawn = 0;
    for (int y = 0; y < pic->h; ++y)
      for (int x = 0; x < pic->w; ++x) {
        if (pixelsOf(pic).isLime(x, y)) continue;
        auto* row =
            static_cast<const Uint8*>(pic->pixels) + static_cast<std::ptrdiff_t>(y) * pic->pitch;
        ++drawn;
        same +=
            big.at(70 * k + x, 70 * k + y) == (reinterpret_cast<const Uint32*>(row)[x] & 0xFFFFFFu);
      }
    EXPECT_EQ(same, drawn);
    SDL_FreeSurface(pic);
  }
}

// Text is rasterised at the factor's size, measured in window pixels rounded
// up: a label's text stays inside its box, the right-aligned counter's text
// ends at its box's right edge, and the caret sits at the edge of its
// character.
TEST(Factor, TextIsDrawnAtTheFactorsSizeInsideTheBoxItWasMeasuredFor) {
  ASSERT_EQ(TTF_Init(), 0);
  for (int k : {2, 3}) {
    SCOPED_TRACE(k);
    Canvas c(200, 60, k);
    ui::Form form("Form1", 200, 60);
    ui::Services services{};
    services.text = &c.fonts;
    form.setServices(services);
    form.setColor({0, 0, 0});
    auto& left = form.add<ui::Label>(nullptr, "left", 10, 5, 21, 20);
    left.setBold(true);
    left.setCaption("1650 Triangle");
    auto& right = form.add<ui::Label>(nullptr, "right", 150, 30, 21, 20);
    right.setAlignment(ui::Align::Right);
    right.setBold(true);
    right.setCaption("2550");
    const int deviceW = c.fonts.deviceTextWidth("", 16 * k, true, "1650 Triangle");
    EXPECT_EQ(left.width(), (deviceW + k - 1) / k);
    EXPECT_EQ(right.left() + right.width(), 150 + 21);  // its right edge stays
    c.draw(form);
    // Where the text's pixels lie, in device pixels.
    auto inkColumns = [&](int y0, int y1) {
      int first = -1, last = -1;
      for (int x = 0; x < 200 * k; ++x)
        for (int y = y0; y < y1; ++y)
          if (c.at(x, y) != 0) {
            if (first < 0) first = x;
            last = x;
          }
      return std::pair{first, last};
    };
    auto [lFirst, lLast] = inkColumns(5 * k, 25 * k);
    EXPECT_GE(lFirst, 10 * k);
    EXPECT_LT(lLast, (10 + left.width()) * k);
    EXPECT_GT(lLast, (10 + left.width() - 2) * k) << "drawn at the factor's size, not smaller";
    // Rasterised at the size, not enlarged: many of its blocks are not of
    // one colour.
    int mixed = 0;
    for (int y = 5; y < 25; ++y)
      for (int x = 10; x < 10 + left.width(); ++x)
        for (int d = 1; d < k * k; ++d)
          if (c.at(x * k + d % k, y * k + d / k) != c.at(x * k, y * k)) {
            ++mixed;
            break;
          }
    EXPECT_GT(mixed, 20);
    auto [rFirst, rLast] = inkColumns(30 * k, 50 * k);
    EXPECT_GE(rFirst, right.left() * k);
    EXPECT_LT(rLast, 171 * k);
    EXPECT_GE(rLast, 171 * k - k - 3) << "the counter's text ends at its box's right edge";
  }
  TTF_Quit();
}

// The keyboard's ring at a factor is drawn afresh at its size: the same
// ring, its bands the factor times as wide.
TEST(Factor, TheKeyRingIsDrawnAtTheFactorsSize) {
  const std::vector<std::uint32_t> one = platform::ringPixels(42, 42);
  for (int k : {2, 3}) {
    const std::vector<std::uint32_t> big = platform::ringPixels(42 * k, 42 * k, k);
    ASSERT_EQ(big.size(), one.size() * k * k);
    int far = 0;
    for (int y = 0; y < 42; ++y)
      for (int x = 0; x < 42; ++x) {
        int alpha = 0;  // the block's mean coverage
        for (int dy = 0; dy < k; ++dy)
          for (int dx = 0; dx < k; ++dx)
            alpha += big[static_cast<std::size_t>(y * k + dy) * 42 * k + x * k + dx] >> 24;
        far += std::abs(alpha / (k * k) - static_cast<int>(one[y * 42 + x] >> 24)) > 48;
      }
    EXPECT_EQ(far, 0) << k;
    EXPECT_EQ(big[static_cast<std::size_t>(2 * k + 1) * 42 * k + 21 * k], 0xFFFF9A2Eu);  // the band
  }
}

}  // namespace
