// The main window as built from its layout: what a click reaches, lookup by
// name, the controls its handlers find once, and the error box's rules.
#include <string>

#include "app/hints.h"
#include "game/board_cursor.h"
#include "game/monitor.h"
#include "scores/score_panels.h"
#include "ui/error.h"
#include "window_fixture.h"

namespace {

using testing_support::WindowTest;

// One click in window coordinates and the name of the control that should get it; what is printed
// when it does not.
struct HitCase {
  const char* what;
  int x, y;
  const char* expected;
};

class HitTestOnCross : public WindowTest {
 protected:
  void SetUp() override {
    // GoogleTest calls only the most derived SetUp, so the base one has to be called here, before
    // the first click.
    WindowTest::SetUp();
    clickOn("Cross");  // hides the welcome panel
    tick();
  }
};

TEST_F(HitTestOnCross, ClicksReachTheTopmostControl) {
  // Most points are written as a control's place plus an offset in it. A peg's box is 44 pixels
  // wide and the holes are 48 apart: from 136 the box ends at 136 + 43, and 136 + 45 falls in the
  // gap before 184, where the form takes the click.
  const HitCase cases[] = {
      {"peg centre", 136 + 22, 72 + 22, "small1"},
      {"peg box margin, outside the 18 px picture", 136 + 1, 72 + 1, "small1"},
      {"peg box last pixel", 136 + 43, 72 + 43, "small1"},
      {"gap between two holes", 136 + 45, 72 + 10, "CoolForm1"},
      {"empty centre hole", 184 + 22, 216 + 22, "button17"},
      {"beside the board", 20, 440, "CoolForm1"},
      {"move-back button", 40 + 5, 367 + 5, "back1"},
      {"counter", 460, 265, "skore"},
      {"Czech flag", 466 + 3, 298 + 3, "Image1"},
      {"menu entry on its panel", 410 + 10, 75 + 10, "novahra"},
      {"MENU button", 415, 52, "menub"},
      {"save-score button", 420, 190, "uloz"},
      {"parked corner (no peg there yet)", 2, 2, "CoolForm1"},
  };
  for (const auto& tc : cases) EXPECT_EQ(hitName(tc.x, tc.y), tc.expected) << tc.what;
}

TEST_F(HitTestOnCross, TheMarkCoversTheSelectedPegAndParkedPegsTakeNoClick) {
  clickOn("small5");  // selects and shows the mark at once
  // The mark lies at the peg's own place and above it, so the same point now gives the mark and
  // not small5.
  EXPECT_EQ(hitName(184 + 22, 120 + 22), "bily");
  // The jump down into the centre parks small10 at (0, 0), hidden.
  clickAt(184 + 22, 216 + 22);
  ASSERT_FALSE(c("small10").visible());
  EXPECT_EQ(c("small10").left(), 0);
  EXPECT_EQ(c("small10").top(), 0);
  // (5, 5) lies inside the 44 pixel box of the parked small10, so it is being hidden that lets the
  // form have the click.
  EXPECT_EQ(hitName(5, 5), "CoolForm1");
}

TEST_F(WindowTest, TheWelcomePanelCoversTheMenuCountersAndFlags) {
  // With the welcome panel gone, (415, 52), (460, 265) and (420, 190) reach menub, skore and uloz,
  // as HitTestOnCross shows. Here either the panel or its picture may take the click.
  for (auto [x, y] : {std::pair{415, 52}, {460, 265}, {470, 300}, {200, 200}, {420, 190}})
    EXPECT_TRUE(hitName(x, y) == "Image13" || hitName(x, y) == "welcome") << x << "," << y;
  // The sums are the panel's place (26, 21), the control's place in the panel, and 5 pixels to get
  // inside it.
  EXPECT_EQ(hitName(26 + 472 + 5, 21 + 8 + 5), "Image18");
  EXPECT_EQ(hitName(26 + 230 + 5, 21 + 135 + 5), "Triangle");
  EXPECT_EQ(hitName(26 + 138 + 5, 21 + 137 + 5), "Image14");
  // Outside the welcome panel the top frame's words are reachable.
  EXPECT_EQ(hitName(28 + 5, 25 + 5), "Image13");  // (26, 21) onwards is the panel
  EXPECT_EQ(hitName(530, 300), "CoolForm1");
}

TEST_F(WindowTest, TheTrianglePanelCoversTheCrossBoardAndItsMoveBackButton) {
  clickOn("Triangle");
  // The panel lies at (40, 55), and the places of its pegs and holes count from there. The point
  // that gives back2 is the one that gives back1 on the Cross board.
  const HitCase cases[] = {
      {"Cross peg under the panel", 136 + 22, 72 + 22, "Image6"},
      {"back button", 40 + 5, 367 + 5, "back2"},
      {"Triangle peg", 40 + 98 + 22, 55 + 232 + 22, "smallb11"},
      {"Triangle empty hole", 40 + 158 + 22, 55 + 136 + 22, "buttonb5"},
      {"between Triangle holes", 40 + 158 + 50, 55 + 40 + 10, "Image22"},
  };
  for (const auto& tc : cases) EXPECT_EQ(hitName(tc.x, tc.y), tc.expected) << tc.what;
}

TEST_F(HitTestOnCross, PanelsLieAboveImagesAndHiddenParentsTakeNoClicks) {
  // The menu panel hidden: its entries take no click; the skin gets it.
  clickOn("menub");
  EXPECT_FALSE(shown("novahra"));
  // The point that reaches novahra while the menu is open.
  EXPECT_EQ(hitName(420, 85), "CoolForm1");
  // Opens the menu again before its help entry is clicked.
  clickOn("menub");
  // The help panel over the board.
  clickOn("napoveda");
  EXPECT_EQ(hitName(136 + 22, 72 + 22), "helpcz");
  EXPECT_EQ(hitName(35 + 336 + 5, 55 + 8 + 5), "Image7");
}

TEST_F(WindowTest, ControlsAreFoundByNameIgnoringCase) {
  EXPECT_EQ(form().find("SMALL12"), form().find("small12"));
  // Gives the comparison above its worth: two failed lookups would be equal as well.
  EXPECT_NE(form().find("Small12"), nullptr);
  EXPECT_EQ(form().find("LEVEL1")->kind(), ui::Kind::Panel);
  // Numbering starts at 1 and ends at 32 pegs and 15 Triangle holes; a name outside that gives
  // null, not an error.
  EXPECT_EQ(form().find("small0"), nullptr);
  EXPECT_EQ(form().find("small33"), nullptr);
  EXPECT_EQ(form().find("buttonb16"), nullptr);
}

TEST_F(WindowTest, LayoutHasBothBoardsAtTheirStartPlaces) {
  EXPECT_EQ(c("button1").left(), 136);
  EXPECT_EQ(c("button33").left(), 232);
  EXPECT_EQ(c("button33").top(), 360);
  // The centre hole, button17, starts empty, so from there on peg n sits on hole n + 1. The same
  // holds on the Triangle board from its empty buttonb5.
  EXPECT_EQ(c("small17").left(), 232);  // on button18
  EXPECT_EQ(c("small17").top(), 216);
  EXPECT_EQ(c("buttonb15").left(), 278);
  EXPECT_EQ(c("buttonb15").top(), 232);
  EXPECT_EQ(c("smallb5").left(), 218);  // on buttonb6
  EXPECT_EQ(c("smallb5").top(), 136);
  EXPECT_EQ(c("bily").left(), 136);
  EXPECT_EQ(c("bily2").left(), 158);
  EXPECT_EQ(c("bily2").top(), 40);
  EXPECT_FALSE(c("bily").visible());
  EXPECT_FALSE(c("level1").visible());
  EXPECT_TRUE(c("welcome").visible());
  EXPECT_EQ(c("skore").left() + c("skore").width(), 468);
}

// A window with every control that the monitor and the hint find when the
// window is wired, of the kinds they take, but the one named `missing`.
void layOutAllBut(ui::Form& form, const std::string& missing) {
  // T appears in no argument, so the calls have to name it through add.operator()<T>. The control
  // left out gives null.
  auto add = [&]<class T>(ui::Control* parent, const std::string& name) -> ui::Control* {
    return name == missing ? nullptr : &form.add<T>(parent, name, 0, 0, 44, 44);
  };
  auto numbered = [&](ui::Control* parent, const char* prefix, int count) {
    for (int n = 1; n <= count; ++n) add.operator()<ui::Image>(parent, prefix + std::to_string(n));
  };
  // If level1 is the one left out, this is null and the Triangle's pieces go straight on the
  // window; level1 is then still the only name not found.
  ui::Control* level1 = add.operator()<ui::Panel>(nullptr, "level1");
  numbered(nullptr, "button", game::kCrossHoles);
  numbered(nullptr, "small", game::kCrossPegs);
  numbered(level1, "buttonb", game::kTriangleHoles);
  numbered(level1, "smallb", game::kTrianglePegs);
  for (const char* image : {"bily", "bily2", "Image6", "Image22"})
    add.operator()<ui::Image>(nullptr, image);
  for (const char* label : {"skore", "kameny"}) add.operator()<ui::Label>(nullptr, label);
  for (const char* panel : {"best", "showscore", "help"}) add.operator()<ui::Panel>(nullptr, panel);
  // A timer is added by a call of its own and not through add, so it needs its own test for the
  // missing name.
  if (missing != "Timer1") form.addTimer("Timer1", 1);
}

TEST(Wiring, AControlTheMonitorOrTheHintNeedsMissingFailsWhenTheyAreMadeNotDuringPlay) {
  // The empty name leaves nothing out and is the case that must succeed. The others take the first
  // and last of numbered rows as well as single controls.
  for (const char* missing : {"", "bily", "bily2", "skore", "kameny", "best", "showscore", "help",
                              "Timer1", "level1", "button1", "button33", "small32", "buttonb15",
                              "smallb1", "smallb14", "Image6", "Image22"}) {
    SCOPED_TRACE(missing);
    ui::Form form("Form1", 592, 460);
    layOutAllBut(form, missing);
    core::GameState gs;
    core::Context ctx{form, gs};
    // Made outside the try block: an error from the panels or the cursor is not expected and fails
    // the test.
    scores::ScorePanels panels(ctx);
    game::BoardCursor cursor(ctx);
    try {
      game::Monitor monitor(ctx, panels);
      app::Hints hints(ctx, cursor);
      // Reached only if both were made, which is right for the empty name alone; otherwise the
      // error must name the very control left out.
      EXPECT_STREQ(missing, "") << "made without it";
    } catch (const ui::Error& e) {
      EXPECT_EQ(e.what(), "Component " + std::string(missing) + " not found");
    }
  }
  // A control of another kind than the one taken is no better than none.
  ui::Form form("Form1", 592, 460);
  // The name is found but belongs to an image where a label is taken; layOutAllBut then skips its
  // own skore, so there is only this one.
  form.add<ui::Image>(nullptr, "skore", 0, 0, 21, 20);
  layOutAllBut(form, "skore");
  core::GameState gs;
  core::Context ctx{form, gs};
  scores::ScorePanels panels(ctx);
  EXPECT_THROW(game::Monitor(ctx, panels), ui::Error);
}

TEST(ErrorText, FullStopOnlyAfterCharactersThatSortAfterIt) {
  // The last character is compared with the full stop, 2E in ASCII. A slash (2F), digits and
  // letters come after it and get one; a blank (20), a closing bracket (29) and a comma (2C) come
  // before it and do not. A full stop is not doubled, and an empty text stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Cannot open file data/score.dat", "Cannot open file data/score.dat."},
      {"List index out of bounds (1)", "List index out of bounds (1)"},
      {"'' is not a valid integer value", "'' is not a valid integer value."},
      {"ends with a full stop.", "ends with a full stop."},
      {"ends with a digit 7", "ends with a digit 7."},
      {"ends with a blank ", "ends with a blank "},
      {"ends with a comma,", "ends with a comma,"},
      {"ends with a slash/", "ends with a slash/."},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(ui::errorBoxText(in), out) << in;
}

TEST(ErrorText, ApplicationTitleFromTheProgramFile) {
  // The directory goes first, or the dot in "./build" would cut the name to nothing. The rest ends
  // at its first dot, so Tiber.lund.exe gives Tiber. The first letter keeps its case and the
  // others become small: TIBERLUND gives Tiberlund.
  EXPECT_EQ(ui::applicationTitle("/usr/games/tiberlund"), "tiberlund");
  EXPECT_EQ(ui::applicationTitle("./build/TIBERLUND.bin"), "Tiberlund");
  EXPECT_EQ(ui::applicationTitle("Tiber.lund.exe"), "Tiber");
  EXPECT_EQ(ui::applicationTitle("tiberlund-1.0"), "tiberlund-1");
}

TEST_F(WindowTest, AnErrorInAHandlerStopsItThereAndShowsTheBox) {
  int steps = 0;
  // Replaces the control's own handler. The error must be caught on its way out of the click, or
  // it would end the test here.
  c("Image13").onClick = [&] {
    ++steps;
    throw ui::Error("Something failed");
  };
  clickOn("Image13");
  EXPECT_EQ(steps, 1);
  // Fatal, as the lines below index the first box. Its text has gained a full stop by the rule of
  // errorBoxText.
  ASSERT_EQ(rec.errors.shown.size(), 1u);
  EXPECT_EQ(rec.errors.shown[0].title, "tiberlund");
  EXPECT_EQ(rec.errors.shown[0].text, "Something failed.");
}

}  // namespace
