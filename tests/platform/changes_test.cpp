// The painter draws only what changed: where a form looks different from
// the last frame, and drawing just there (or a band of the window at a time)
// gives the picture a whole frame gives.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "canvas.h"
#include "null_services.h"
#include "platform/draw/control_look.h"
#include "platform/draw/painter.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace {

// The device pixels where two canvases differ.
int differences(const Canvas& a, const Canvas& b) {
  // Both canvases must have the same size: the loops run over a's surface and read b at the same
  // places. Canvas::at masks off the unused top byte of a pixel, so only a difference in colour
  // counts.
  int n = 0;
  for (int y = 0; y < a.surface->h; ++y)
    for (int x = 0; x < a.surface->w; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

// Tries each pair once. SDL_HasIntersection is false for rectangles that merely share an edge, so
// neighbouring areas are allowed: {0,0,10,10} and {10,0,10,10} do not overlap.
bool overlapAny(const std::vector<SDL_Rect>& rects) {
  for (std::size_t i = 0; i < rects.size(); ++i)
    for (std::size_t j = i + 1; j < rects.size(); ++j)
      if (SDL_HasIntersection(&rects[i], &rects[j])) return true;
  return false;
}

// SDL_ttf has to be running while a Canvas holds its fonts. The tests keep their canvases as
// locals of the test body, which are destroyed before TearDown calls TTF_Quit.
class Changes : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test goes on without a font
  // engine.
  void SetUp() override { ASSERT_EQ(TTF_Init(), 0); }
  void TearDown() override { TTF_Quit(); }
};

// Frame after frame, drawing only where the painter tells of a change keeps
// the picture a whole frame draws: controls hiding, showing, moving, under a
// panel and out again, text, pictures, the ground, focus, typing, a button
// pushed, a raised panel, the dragged picture, the ring and the note.
TEST_F(Changes, DrawingOnlyWhatChangedShowsWhatAWholeFrameShows) {
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    // `live` keeps its picture from step to step and is only patched; `whole` is drawn anew in
    // full each time and is the reference. Both paint the same form.
    Canvas live(592, 460, k), whole(592, 460, k);
    ui::Form form("Form1", 592, 460);
    ui::Services services{};
    // The form gets one text service, the fonts of `live`. The fonts of `whole` are set to the
    // same factor by its constructor.
    services.text = &live.fonts;
    form.setServices(services);
    form.setColor({0, 85, 125});
    form.add<ui::Image>(nullptr, "back", 0, 0, 592, 460).setPicture("pictures/skin.png");
    auto& peg = form.add<ui::Image>(nullptr, "peg", 40, 60, 44, 44);
    peg.setPicture("pictures/cross_peg.png");
    auto& label = form.add<ui::Label>(nullptr, "count", 420, 220, 40, 20);
    label.setBold(true);
    label.setCaption("32");
    // The lid spans 30 to 150 across and 50 to 170 down. It holds the peg whole at each place the
    // steps put it: at left 40, 70 and 72, with a width of 44, the peg ends at 116 at most.
    auto& lid = form.add<ui::Panel>(nullptr, "lid", 30, 50, 120, 120);
    lid.setColor({0, 35, 70});
    // Starts hidden, so that the first steps see the peg hide, move and show in the open.
    lid.hide();
    form.add<ui::Image>(&lid, "onLid", 10, 10, 30, 30).setPicture("pictures/welcome_cross.png");
    auto& check = form.add<ui::CheckBox>(nullptr, "check", 200, 300, 13, 13);
    auto& edit = form.add<ui::EditBox>(nullptr, "edit", 200, 330, 120, 21);
    auto& button = form.add<ui::Button>(nullptr, "ok", 350, 330, 75, 23);
    button.setCaption("OK");
    // The dragged picture, the ring and the note belong to a painter, not to the form. They must
    // be set on both painters, or the two pictures would differ for a reason that has nothing to
    // do with the changes told.
    auto both = [&](const std::function<void(platform::Painter&)>& f) {
      f(*live.painter);
      f(*whole.painter);
    };

    // The steps build on each other: each starts from the state the one before left, so their
    // order matters. A step added in between has to leave the peg, the lid and the button as the
    // later ones expect them.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"nothing", [] {}},
        {"the peg hides", [&] { peg.hide(); }},
        {"the peg moves and shows",
         [&] {
           peg.setLeft(70);
           peg.show();
         }},
        {"the counter's text", [&] { label.setCaption("31"); }},
        {"a panel over the peg", [&] { lid.show(); }},
        {"the peg moves under it", [&] { peg.setLeft(72); }},
        {"the panel goes", [&] { lid.hide(); }},
        {"another picture", [&] { peg.setPicture("pictures/tri_peg.png"); }},
        {"a tick", [&] { check.setChecked(true); }},
        {"the focus", [&] { form.setFocus(&edit); }},
        {"typing", [&] { edit.insert("pegfan"); }},
        {"the focus moves", [&] { form.setFocus(&check); }},
        {"the button's caption", [&] { button.setCaption("Close"); }},
        {"the default button", [&] { button.setDefault(true); }},
        {"the focus on the button", [&] { form.setFocus(&button); }},
        {"the button pushed", [&] { form.mouseDown(360, 340); }},
        {"the pointer off it", [&] { form.mouseMove(300, 200); }},
        {"let go", [&] { form.mouseUp(300, 200); }},
        {"pushed again", [&] { form.mouseDown(360, 340); }},
        {"and let go", [&] { form.mouseUp(360, 340); }},
        {"the lid raised and shown",
         [&] {
           lid.setRaised(true);
           lid.show();
         }},
        {"the lid goes", [&] { lid.hide(); }},
        {"the peg dragged",
         [&] { both([&](platform::Painter& p) { p.setDragged(&peg, 150, 160); }); }},
        {"the peg dragged on",
         [&] { both([&](platform::Painter& p) { p.setDragged(&peg, 180, 150); }); }},
        {"the peg dropped", [&] { both([&](platform::Painter& p) { p.setDragged(nullptr); }); }},
        {"the ring",
         [&] { both([&](platform::Painter& p) {
                 p.setRing({&peg, 68, 58, 48, 48});
               }); }},
        {"the ring's corners",
         [&] { both([&](platform::Painter& p) {
                 // The box is the one of the step before and just the last value is new, so the
                 // painter has to compare that value too in order to tell of a change.
                 p.setRing({&peg, 68, 58, 48, 48, 6});
               }); }},
        {"the note",
         [&] {
           live.painter->setNote("A note over the window");
           whole.painter->setNote("A note over the window");
         }},
        {"the ring goes", [&] { both([&](platform::Painter& p) { p.setRing({}); }); }},
        {"the ground",
         [&] {
           // This has to be told as a change although the image "back" has the size of the whole
           // form.
           form.setColor({10, 20, 30});
         }},
        {"the note goes",
         [&] {
           live.painter->setNote({});
           whole.painter->setNote({});
         }},
    };
    bool first = true;
    for (const auto& [what, step] : steps) {
      SCOPED_TRACE(what);
      step();
      // The call also remembers the form's look for the next comparison. Call it once a step,
      // after the step and before drawing; a second call would find nothing changed.
      const std::vector<SDL_Rect> changed = live.painter->changes(form);
      if (first) {
        // With no earlier frame to compare with, the answer is one rectangle over the whole
        // window, 1184 by 920 at factor 2. The size is asserted first because the next check reads
        // element 0.
        ASSERT_EQ(changed.size(), 1u);
        const SDL_Rect all{0, 0, 592 * k, 460 * k};
        EXPECT_TRUE(SDL_RectEquals(&changed[0], &all));
      } else if (std::string(what) == "nothing" || std::string(what) == "the peg moves under it" ||
                 std::string(what) == "let go") {  // off the button: it was not pushed in
        // Moving from 70 to 72, the peg stays wholly under the lid, so no pixel changes. Letting
        // go at (300, 200) changes nothing either, as the button already came up when the pointer
        // left it.
        EXPECT_TRUE(changed.empty());
      } else {
        EXPECT_FALSE(changed.empty());
      }
      first = false;
      // Without overlaps no pixel is drawn twice in a frame, and the order of the rectangles does
      // not matter.
      EXPECT_FALSE(overlapAny(changed));
      for (const SDL_Rect& r : changed) live.painter->draw(form, r);
      whole.draw(form);
      // Compared after each step, so a change the painter missed is reported under the step that
      // caused it, before a later redraw could cover it up.
      EXPECT_EQ(differences(live, whole), 0);
    }
  }
}

// The count of a description's members, which the marks and the test below
// rely on, counts them all.
static_assert(platform::look::members<platform::look::Image>() == 3);
static_assert(platform::look::members<platform::look::Label>() == 6);
static_assert(platform::look::members<platform::look::Button>() == 4);

// Every property a control's drawing reads (the box and each member of its
// kind's description), changed alone, changes the picture and is a change
// the painter tells of: drawing just there shows what a whole frame shows.
// Each member of each description has its case, so a member added to a
// description needs one.
TEST_F(Changes, EveryPropertyTheDrawingReadsChangedAloneIsAChange) {
  // The controls' boxes do not overlap, so no control can hide the change of another. `form` must
  // stay the first member: the initialisers of the references below it add their controls to it,
  // and members are initialised in the order of declaration.
  struct Scene {
    ui::Form form{"Form1", 200, 120};
    ui::Image& image = form.add<ui::Image>(nullptr, "image", 10, 10, 40, 40);
    ui::Label& label = form.add<ui::Label>(nullptr, "label", 60, 10, 40, 20);
    ui::Panel& panel = form.add<ui::Panel>(nullptr, "panel", 110, 10, 40, 30);
    ui::ListBox& list = form.add<ui::ListBox>(nullptr, "list", 10, 60, 60, 50);
    ui::EditBox& edit = form.add<ui::EditBox>(nullptr, "edit", 80, 60, 60, 21);
    ui::CheckBox& check = form.add<ui::CheckBox>(nullptr, "check", 150, 60, 13, 13);
    ui::Button& button = form.add<ui::Button>(nullptr, "button", 80, 90, 60, 23);
    explicit Scene(platform::FontLibrary& fonts) {
      ui::Services services{};
      services.text = &fonts;
      form.setServices(services);
      image.setPicture("pictures/close.png");
      label.setCaption("32");
      list.lines = {"one", "two", "three"};
      edit.setText("pegfan");
      button.setCaption("OK");
    }
    // The edit box focused, with "egfa" selected from its end.
    void selectInEdit() {
      form.setFocus(&edit);
      // The first call puts both ends at 1; the second, with true, moves only the caret and leaves
      // the other end there. Characters 1 to 5 of "pegfan" are "egfa".
      edit.setCaret(1);
      edit.setCaret(5, true);
    }
  };
  using Kind = ui::Kind;
  struct Case {
    const char* what;
    Kind kind;
    int member;  // of the kind's description; -1: the box
    // `before` prepares the scene for the first frame, and `change` then alters the one property
    // under test.
    std::function<void(Scene&)> before, change;
  };
  auto nothing = [](Scene&) {};
  const std::vector<Case> cases = {
      {"an image's left", Kind::Image, -1, nothing, [](Scene& s) { s.image.setLeft(12); }},
      {"an image's top", Kind::Image, -1, nothing, [](Scene& s) { s.image.setTop(12); }},
      {"a panel's size", Kind::Panel, -1, nothing, [](Scene& s) { s.panel.setSize(30, 20); }},
      {"the picture", Kind::Image, 0, nothing,
       [](Scene& s) { s.image.setPicture("pictures/tri_peg.png"); }},
      {"the picture's left", Kind::Image, 1, nothing,
       [](Scene& s) { s.image.setPictureOffset(3, 0); }},
      {"the picture's top", Kind::Image, 2, nothing,
       [](Scene& s) { s.image.setPictureOffset(0, 3); }},
      {"the font", Kind::Label, 0, nothing, [](Scene& s) { s.label.setFontName("thorazin"); }},
      {"the font's size", Kind::Label, 1, nothing, [](Scene& s) { s.label.setFontSize(20); }},
      {"bold", Kind::Label, 2, nothing, [](Scene& s) { s.label.setBold(true); }},
      {"the text's colour", Kind::Label, 3, nothing,
       [](Scene& s) {
         s.label.setColor({255, 0, 0});
       }},
      {"right aligned", Kind::Label, 4, nothing,
       [](Scene& s) { s.label.setAlignment(ui::Align::Right); }},
      {"the caption", Kind::Label, 5, nothing, [](Scene& s) { s.label.setCaption("31"); }},
      {"the panel's colour", Kind::Panel, 0, nothing,
       [](Scene& s) {
         s.panel.setColor({0, 35, 70});
       }},
      {"raised", Kind::Panel, 1, nothing, [](Scene& s) { s.panel.setRaised(true); }},
      {"the lines' height", Kind::ListBox, 0, nothing, [](Scene& s) { s.list.itemHeight = 15; }},
      {"a line", Kind::ListBox, 1, nothing, [](Scene& s) { s.list.lines[1] = "owt"; }},
      {"the text", Kind::Edit, 0, nothing, [](Scene& s) { s.edit.setText("pegs"); }},
      {"the caret", Kind::Edit, 1, [](Scene& s) { s.selectInEdit(); },
       [](Scene& s) {
         // The selection goes from 1..5 to 1..4: the other end stays at 1 and only the caret
         // differs. The state between the two calls is not seen, because the painter is asked
         // after both.
         s.edit.setCaret(1);
         s.edit.setCaret(4, true);
       }},
      {"the selection's other end", Kind::Edit, 2, [](Scene& s) { s.selectInEdit(); },
       [](Scene& s) {
         // Here the caret ends at 5 as before and only the other end moves, from 1 to 2.
         s.edit.setCaret(2);
         s.edit.setCaret(5, true);
       }},
      {"the edit box's focus", Kind::Edit, 3, nothing, [](Scene& s) { s.form.setFocus(&s.edit); }},
      {"the tick", Kind::Check, 0, nothing, [](Scene& s) { s.check.setChecked(true); }},
      {"the check box's focus", Kind::Check, 1, nothing,
       [](Scene& s) { s.form.setFocus(&s.check); }},
      {"the button's caption", Kind::Button, 0, nothing,
       [](Scene& s) { s.button.setCaption("Close"); }},
      {"the default button", Kind::Button, 1, nothing, [](Scene& s) { s.button.setDefault(true); }},
      {"the button's focus", Kind::Button, 2, nothing,
       [](Scene& s) { s.form.setFocus(&s.button); }},
      {"pushed in", Kind::Button, 3, nothing, [](Scene& s) { s.form.mouseDown(90, 100); }},
  };

  // Collects the member numbers the cases name for each kind. The -1 of the box cases lands in the
  // sets too, but the check below counts from 0 and passes over it. A kind without a case gets an
  // empty set, so each of its members is reported.
  std::map<Kind, std::set<int>> covered;
  for (const Case& c : cases) covered[c.kind].insert(c.member);
  for (Kind kind : {Kind::Image, Kind::Label, Kind::Panel, Kind::ListBox, Kind::Edit, Kind::Check,
                    Kind::Button})
    for (std::size_t m = 0; m < platform::look::membersOf(kind); ++m)
      EXPECT_TRUE(covered[kind].count(static_cast<int>(m)))
          << "no case changes member " << m << " of the description of kind "
          << static_cast<int>(kind);

  const int k = 3;  // a right-aligned label's text moves inside its box only above factor 1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `before` holds the full picture ahead of the change and `whole` the full picture after it;
    // `live` is drawn in full once and then only where the painter tells of a change.
    Canvas live(200, 120, k), whole(200, 120, k), before(200, 120, k);
    // Each canvas has a font library of its own, so the font that the font case switches to must
    // be added to all three.
    for (Canvas* canvas : {&live, &whole, &before})
      ASSERT_TRUE(
          canvas->fonts.addFontFile(std::string(TIBERLUND_SOURCE_DIR) + "/data/thorazin.ttf"));
    Scene scene(live.fonts);
    c.before(scene);
    // The answer is dropped on purpose: this call only gives the painter a look to compare with,
    // and the next line draws the whole form.
    live.painter->changes(scene.form);
    live.draw(scene.form);
    before.draw(scene.form);
    c.change(scene);
    const std::vector<SDL_Rect> changed = live.painter->changes(scene.form);
    for (const SDL_Rect& r : changed) live.painter->draw(scene.form, r);
    whole.draw(scene.form);
    // Guards the checks below: if the change had no visible effect, leaving the picture alone
    // would be enough to make `live` equal `whole`.
    ASSERT_GT(differences(before, whole), 0) << "the case changes nothing the drawing shows";
    EXPECT_FALSE(changed.empty());
    EXPECT_EQ(differences(live, whole), 0);
  }
}

// What changes is the box of what changed, in device pixels; nothing under
// a panel that covers it whole; everything after the fonts changed.
TEST_F(Changes, AreTheBoxesOfWhatChanged) {
  const int k = 2;
  Canvas c(100, 80, k);
  ui::Form form("Form1", 100, 80);
  auto& a = form.add<ui::Image>(nullptr, "a", 10, 10, 20, 20);
  a.setPicture("pictures/close.png");
  auto& b = form.add<ui::Image>(nullptr, "b", 55, 15, 10, 10);
  auto& lid = form.add<ui::Panel>(nullptr, "lid", 50, 10, 40, 40);
  lid.hide();
  // Compares exactly and in order. The sizes are checked first, since the loop indexes both lists
  // by the length of `got`.
  auto is = [](const std::vector<SDL_Rect>& got, std::vector<SDL_Rect> want) {
    if (got.size() != want.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
      if (!SDL_RectEquals(&got[i], &want[i])) return false;
    return true;
  };
  EXPECT_TRUE(is(c.painter->changes(form), {{0, 0, 200, 160}}));
  // Nothing was drawn in between, so it is the asking, not the drawing, that makes the painter
  // remember a look.
  EXPECT_TRUE(c.painter->changes(form).empty());
  a.hide();
  // The box of `a`, 10, 10, 20, 20 in window pixels, times the factor 2.
  EXPECT_TRUE(is(c.painter->changes(form), {{20, 20, 40, 40}}));
  lid.show();
  // Just the lid's own box, doubled. `b` lies inside it and adds no rectangle.
  EXPECT_TRUE(is(c.painter->changes(form), {{100, 20, 80, 80}}));
  b.setLeft(60);  // under the panel
  // From 55 to 60, `b` stays within the lid's 50 to 90, so its move cannot be seen.
  EXPECT_TRUE(c.painter->changes(form).empty());
  c.painter->forgetText();
  EXPECT_TRUE(is(c.painter->changes(form), {{0, 0, 200, 160}}));
}

// The window drawn a band at a time, each band a surface of its own placed
// at its origin, is the whole frame, also where a band's edge cuts through
// a window pixel's block.
TEST_F(Changes, AWindowDrawnInBandsIsTheWholeFrame) {
  testing_support::RecordingServices rec;
  app::MainWindow win(rec.services(), "tiberlund");
  const ui::Form& form = win.form();
  for (int k : {1, 3}) {
    SCOPED_TRACE(k);
    Canvas whole(form.width(), form.height(), k);
    // Drawn once, before the painter is sent to other surfaces. Canvas::at reads the canvas's own
    // surface, so this picture stays the reference while the same painter draws the bands.
    whole.draw(form);
    for (SDL_Rect area : {SDL_Rect{0, 0, form.width() * k, form.height() * k},
                          SDL_Rect{301, 95, 77 * k, 130 * k}}) {
      int wrong = 0;
      // Seven is no multiple of 3, so at factor 3 band edges fall inside blocks: the first band
      // from the top ends after row 6, while window row 2 covers device rows 6 to 8.
      const int rows = 7;
      for (int y = area.y; y < area.y + area.h; y += rows) {
        // The last band may be lower: 130 rows make 18 bands of 7 and one of 4.
        const int n = std::min(rows, area.y + area.h - y);
        SDL_Surface* band =
            SDL_CreateRGBSurfaceWithFormat(0, area.w, n, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(band, nullptr);
        // The band's top left pixel stands for the window's device pixel (area.x, y). The
        // rectangle given to draw stays in window coordinates, not in those of the band.
        whole.painter->setTarget(band, {area.x, y});
        whole.painter->draw(form, {area.x, y, area.w, n});
        for (int by = 0; by < n; ++by)
          for (int bx = 0; bx < area.w; ++bx) {
            // The pitch is in bytes, so the row is found on a byte pointer before the pixels are
            // read as 32-bit values.
            auto* row = static_cast<const Uint8*>(band->pixels) + by * band->pitch;
            wrong += (reinterpret_cast<const Uint32*>(row)[bx] & 0xFFFFFFu) !=
                     whole.at(area.x + bx, y + by);
          }
        // No drawing may come between this and the next setTarget, which replaces the freed band
        // as the target.
        SDL_FreeSurface(band);
      }
      // Returns the painter to the canvas's surface, so that it does not stay aimed at the last
      // band, which is freed by now.
      whole.painter->setTarget(whole.surface);
      EXPECT_EQ(wrong, 0) << area.x << "," << area.y;
    }
  }
}

}  // namespace
