// The game monitor: counters and selection marks on every tick, and the end
// of a game with its bonus, its sound and the score panel.
#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

using testing_support::WindowTest;

// Clicks and timer ticks drive the real main window, and the checks read captions, visibility and
// the shared game state. A test chooses a board, sets the score, peg count or selection flags in
// gs(), then calls tick() so that the monitor acts on them. A tick that finds one peg or none ends
// the game: it adds 1000, plays the win sound, fills the score panel and stops Timer1. The state
// must be set before the tick, and a board choice is needed to start the timer again.
class Monitor : public WindowTest {
 protected:
  // The Triangle's score comes first and the Cross's second, so a Cross game at 1550 ties its line
  // exactly once the bonus is in.
  std::string initialScores() const override { return "1650\r\n2550\r\n"; }
  bool timerOn() { return form().findTimer("Timer1")->enabled(); }
  // Counts plays, because currentSound alone could not show that the end ran twice. The record
  // grows until a test clears it.
  int wins() {
    int n = 0;
    for (const auto& s : rec.sound.played) n += s == "win";
    return n;
  }
};

TEST_F(Monitor, TheFirstTickWritesTheCountersOfTheChosenBoard) {
  // The untouched labels read "00" and the monitor writes "0", so the text shows whether a tick
  // has written.
  EXPECT_EQ(label("skore").caption(), "00");
  EXPECT_EQ(label("kameny").caption(), "00");
  clickOn("Triangle");
  tick();
  EXPECT_EQ(label("skore").caption(), "0");
  EXPECT_EQ(label("kameny").caption(), "14");
  clickOn("Image17");  // the Cross word above the board
  tick();
  EXPECT_EQ(label("kameny").caption(), "32");
  // Plain decimal, a minus sign when negative.
  gs().score = -50;
  gs().stonesLeft = 2;
  tick();
  EXPECT_EQ(label("skore").caption(), "-50");
  EXPECT_EQ(label("kameny").caption(), "2");
  EXPECT_TRUE(timerOn());
}

TEST_F(Monitor, MarksFollowTheSelectionFlagsWithoutMoving) {
  clickOn("Cross");
  // Puts both marks in places of their own, so a tick that also moved them would be noticed after
  // the loop.
  c("bily").setLeft(280);
  c("bily2").setTop(88);
  const bool flags[][2] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (auto [cross, triangle] : flags) {
    // Starts each mark opposite to the expected result, so a tick that did nothing would fail.
    c("bily").setVisible(!cross);
    c("bily2").setVisible(!triangle);
    gs().crossSelected = cross;
    gs().triangleSelected = triangle;
    tick();
    EXPECT_EQ(c("bily").visible(), cross);
    EXPECT_EQ(c("bily2").visible(), triangle);
  }
  EXPECT_EQ(c("bily").left(), 280);
  EXPECT_EQ(c("bily2").top(), 88);
  // A click on the mark deselects; the mark goes at the next tick, not at once.
  clickOn("small15");
  tick();
  ASSERT_TRUE(c("bily").visible());
  clickOn("bily");
  EXPECT_FALSE(gs().crossSelected);
  EXPECT_TRUE(c("bily").visible());
  tick();
  EXPECT_FALSE(c("bily").visible());
}

TEST_F(Monitor, OnePegLeftEndsTheGameOnceWithTheBonus) {
  clickOn("Cross");
  c("best").show();
  c("help").show();
  c("sendonline").show();
  gs().score = 1550;
  // Two pegs are still a game in play: this tick must add no bonus and leave the timer on.
  gs().stonesLeft = 2;
  tick();
  EXPECT_TRUE(timerOn());
  EXPECT_EQ(gs().score, 1550);
  gs().stonesLeft = 1;
  tick();
  EXPECT_EQ(gs().score, 2550);
  EXPECT_EQ(gs().currentSound, "win");
  EXPECT_EQ(wins(), 1);
  EXPECT_EQ(label("skore").caption(), "1550");  // written before the bonus
  EXPECT_EQ(label("kameny").caption(), "1");
  EXPECT_EQ(label("aktual").caption(), "2550");
  EXPECT_EQ(label("trscore").caption(), "1650");
  EXPECT_EQ(label("crscore").caption(), "2550");
  EXPECT_TRUE(c("showscore").visible());
  EXPECT_FALSE(c("best").visible());
  EXPECT_FALSE(c("help").visible());
  EXPECT_TRUE(c("sendonline").visible());
  EXPECT_FALSE(timerOn());
  // Stopped: no second end, and the counters keep their text.
  gs().stonesLeft = 0;
  // Zero pegs would end a running game, giving 3550 and a second win sound, so the unchanged
  // values prove the monitor is stopped.
  tick();
  EXPECT_EQ(gs().score, 2550);
  EXPECT_EQ(wins(), 1);
  EXPECT_EQ(label("kameny").caption(), "1");
  // A board choice starts it again but leaves the score panel open.
  clickOn("Image17");
  EXPECT_TRUE(timerOn());
  EXPECT_TRUE(c("showscore").visible());
  EXPECT_TRUE(rec.errors.shown.empty());
}

TEST_F(Monitor, AWinWhileTheScorePanelIsOpenRefillsItAndLeavesItOpen) {
  clickOn("Cross");
  gs().score = 100;
  clickOn("uloz");
  ASSERT_TRUE(c("showscore").visible());
  ASSERT_EQ(label("aktual").caption(), "100");
  gs().stonesLeft = 0;  // no pegs at all ends the game as well
  tick();
  EXPECT_TRUE(c("showscore").visible());
  EXPECT_EQ(label("aktual").caption(), "1100");
}

TEST_F(Monitor, SaveIsOfferedOnlyForAStrictlyGreaterScore) {
  // The score file holds 1650 (Triangle) and 2550 (Cross).
  struct Case {
    const char* board;
    int scoreBeforeBonus;
    bool offered;
  };
  // The bonus counts in the comparison: 1550 + 1000 only equals 2550 and is not offered, while
  // 1551 gives 2551 and is.
  const Case cases[] = {
      {"Cross", 1550, false}, {"Cross", 1551, true}, {"Cross", 1549, false},
      {"Triangle", 650, false}, {"Triangle", 651, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.board) + " " + std::to_string(k.scoreBeforeBonus));
    c("welcome").show();
    clickOn(k.board);
    c("saveok").setVisible(!k.offered);
    gs().score = k.scoreBeforeBonus;
    gs().stonesLeft = 1;
    tick();
    EXPECT_EQ(c("saveok").visible(), k.offered);
    EXPECT_TRUE(c("showscore").visible());
    clickOn("Image23");
  }
  EXPECT_TRUE(rec.errors.shown.empty());
}

class MonitorWithABadScoreFile : public Monitor {};

TEST_F(MonitorWithABadScoreFile, IsReportedOnceAndTheBonusAddedOnce) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file
    const char* message;
    const char* trscore;
  };
  // The Triangle line is shown before the Cross line is looked at, so "900" appears even when the
  // second line fails; with no file the label keeps "00".
  const Case cases[] = {
      {"missing", nullptr, "Cannot open file data/score.dat.", "00"},
      {"one line", "900\r\n", "List index out of bounds (1)", "900"},
      {"Cross line not an integer", "900\r\n25x\r\n", "'25x' is not a valid integer value.", "900"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c("welcome").show();
    clickOn("Cross");
    label("trscore").setCaption("00");
    c("showscore").hide();
    if (k.file)
      work.write("data/score.dat", k.file);
    else
      std::filesystem::remove(work.path() / "data/score.dat");
    rec.errors.shown.clear();
    rec.sound.played.clear();
    gs().score = 300;
    gs().stonesLeft = 1;
    // If the failed read left the timer on, three ticks would give 3300 points and three messages.
    for (int i = 0; i < 3; ++i) tick();
    ASSERT_EQ(rec.errors.shown.size(), 1u);
    EXPECT_EQ(rec.errors.shown[0].text, k.message);
    EXPECT_EQ(gs().score, 1300);
    EXPECT_EQ(wins(), 1);
    EXPECT_EQ(label("trscore").caption(), k.trscore);
    EXPECT_FALSE(c("showscore").visible());
    EXPECT_FALSE(c("best").visible());
    work.write("data/score.dat", "0\r\n0\r\n");
  }
}

TEST_F(Monitor, TheOtherBoardsLineNeedNotBeAnInteger) {
  // The Triangle line is only copied to its label as text; the Cross score of 0 + 1000 is compared
  // with 100 alone.
  work.write("data/score.dat", "junk\r\n100\r\n");
  clickOn("Cross");
  gs().stonesLeft = 1;
  tick();
  EXPECT_TRUE(rec.errors.shown.empty());
  EXPECT_EQ(label("trscore").caption(), "junk");
  EXPECT_TRUE(c("saveok").visible());
  EXPECT_TRUE(c("showscore").visible());
}

}  // namespace
