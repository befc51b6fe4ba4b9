// The move back through its buttons on the real main window: once per jump,
// only the last jump, never across a board choice, and what it does to a
// chosen peg on either board.
#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

using testing_support::WindowTest;

struct Look {
  int left, top;
  bool visible;
  bool operator==(const Look&) const = default;
};

class MoveBack : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    clickOn("Cross");
    tick();
  }
  // Chooses the peg on hole `from` and clicks hole `to` of the board whose
  // holes are named `holePrefix`, then lets the monitor tick.
  void jump(const std::string& holePrefix, int from, int to) {
    clickOn(holePrefix + std::to_string(from));
    tick();
    clickOn(holePrefix + std::to_string(to));
    tick();
  }
  void crossJump(int from, int to) { jump("button", from, to); }
  void triangleJump(int from, int to) { jump("buttonb", from, to); }
  // Both boards' pegs, as they stand.
  std::vector<Look> pegs() {
    std::vector<Look> all;
    for (int n = 1; n <= 32; ++n) all.push_back(look("small" + std::to_string(n)));
    for (int n = 1; n <= 14; ++n) all.push_back(look("smallb" + std::to_string(n)));
    return all;
  }
  Look look(const std::string& name) { return {c(name).left(), c(name).top(), c(name).visible()}; }
  void expectCounters(int score, int stones) {
    EXPECT_EQ(gs().score, score);
    EXPECT_EQ(gs().stonesLeft, stones);
  }
};

TEST_F(MoveBack, TwiceAfterOneJumpTakesItBackOnce) {
  const auto start = pegs();
  crossJump(5, 17);
  const auto sounds = rec.sound.played.size();
  clickOn("back1");
  EXPECT_EQ(pegs(), start);
  expectCounters(0, 32);
  EXPECT_FALSE(gs().undoAvailable);
  EXPECT_EQ(rec.sound.played.size(), sounds);  // silent
  tick();
  EXPECT_EQ(label("skore").caption(), "0");
  EXPECT_EQ(label("kameny").caption(), "32");
  clickOn("back1");
  EXPECT_EQ(pegs(), start);
  expectCounters(0, 32);
}

TEST_F(MoveBack, AfterTwoJumpsOnlyTheSecondIsTakenBack) {
  crossJump(5, 17);  // small5 over small10
  const auto afterFirst = pegs();
  crossJump(8, 10);  // small8 over small9
  ASSERT_EQ(gs().undoRemovedName, "small9");
  clickOn("back1");
  EXPECT_EQ(pegs(), afterFirst);
  expectCounters(50, 31);
  clickOn("back1");
  EXPECT_EQ(pegs(), afterFirst);
  expectCounters(50, 31);
}

TEST_F(MoveBack, OnTheTriangleThroughItsOwnButton) {
  clickOn("Image16");
  tick();
  triangleJump(12, 5);  // smallb11 over smallb7
  ASSERT_EQ(hitName(c("back1").windowLeft() + 5, c("back1").windowTop() + 5), "back2");
  clickOn("back2");
  EXPECT_EQ(look("smallb11"), (Look{98, 232, true}));
  EXPECT_EQ(look("smallb7"), (Look{128, 184, true}));
  expectCounters(0, 14);
  EXPECT_FALSE(gs().undoAvailable);
}

TEST_F(MoveBack, DoesNothingAfterABoardChoice) {
  crossJump(5, 17);
  clickOn("Image16");  // the Triangle
  tick();
  auto before = pegs();
  clickOn("back2");
  EXPECT_EQ(pegs(), before);
  expectCounters(0, 14);

  triangleJump(12, 5);
  clickOn("Image17");  // back to the Cross
  tick();
  before = pegs();
  clickOn("back1");
  EXPECT_EQ(pegs(), before);
  expectCounters(0, 32);
}

TEST_F(MoveBack, DropsTheChoiceOnBothBoardsOnlyWhenItTakesAJumpBack) {
  // A Triangle peg chosen, then the Cross board chosen: the choice waits.
  clickOn("Image16");
  tick();
  clickOn("smallb11");
  tick();
  clickOn("Image17");
  tick();
  ASSERT_TRUE(gs().triangleSelected);
  crossJump(5, 17);
  clickOn("small9");  // shows the mark at once
  ASSERT_TRUE(c("bily").visible());
  ASSERT_TRUE(c("bily2").visible());
  clickOn("back1");
  EXPECT_FALSE(gs().crossSelected);
  EXPECT_FALSE(gs().triangleSelected);
  EXPECT_FALSE(c("bily").visible());  // at once, not at the next tick
  EXPECT_FALSE(c("bily2").visible());
  EXPECT_EQ(gs().crossSelectedPeg, 9);
  EXPECT_EQ(gs().triangleSelectedPeg, 11);
  // With nothing to take back, a chosen peg stays chosen.
  clickOn("small9");
  clickOn("back1");
  EXPECT_TRUE(gs().crossSelected);
  EXPECT_TRUE(c("bily").visible());
}

}  // namespace
