// Playing the Triangle board through clicks at window points on the real
// main window: the two jumps of the start layout, the six directions, the
// clicks that jump nothing, and a whole game played to one peg.
#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"

namespace {

using testing_support::WindowTest;

// Pegs and holes are numbered apart: 14 pegs, 15 holes. Hole 5 starts empty, so pegs 1 to 4 lie in
// the holes of their own number and peg n from 5 on in hole n + 1; smallb11 starts in hole 12.
std::string peg(int n) { return "smallb" + std::to_string(n); }
std::string hole(int n) { return "buttonb" + std::to_string(n); }

using testing_support::Look;

// jump() and jumps() take hole numbers, while expectOn() and expectParked() take a peg's name
// first. Mixing the two up shifts everything from hole 5 on by one.
class TriangleGame : public testing_support::BoardGame {
 protected:
  TriangleGame() : BoardGame(testing_support::kTriangleBoard) {}
};

TEST_F(TriangleGame, TheStartLayoutFollowsTheRowsOfTheTriangle) {
  int n = 0;
  for (int row = 1; row <= 5; ++row)
    for (int k = 1; k <= row; ++k) {
      ++n;
      // Each row starts 30 further left than the one above, with holes 60 apart and rows 48 apart.
      // Hole 12 is the second of row 5: left 158 - 120 + 60 = 98, top 40 + 192 = 232.
      EXPECT_EQ(c(hole(n)).left(), 158 - 30 * (row - 1) + 60 * (k - 1)) << hole(n);
      EXPECT_EQ(c(hole(n)).top(), 40 + 48 * (row - 1)) << hole(n);
      if (n != 5) expectOn(peg(n < 5 ? n : n - 1), n);
    }
  // The positions above are relative to this panel; its own place in the window is fixed here, as
  // clicks go by window points.
  EXPECT_EQ(c("level1").windowLeft(), 40);
  EXPECT_EQ(c("level1").windowTop(), 55);
}

TEST_F(TriangleGame, TheStartLayoutAllowsExactlyTwoJumps) {
  for (int n = 1; n <= 14; ++n) {
    SCOPED_TRACE(peg(n));
    // A jump that succeeds fills hole 5, so every peg needs the start layout again.
    restart();
    clickOn(peg(n));
    clickOn("buttonb5");
    // Pegs 11 and 13 lie in holes 12 and 14, two steps below the empty hole with a peg between.
    // The choice ends whether the jump happens or not.
    EXPECT_EQ(gs().score, n == 11 || n == 13 ? 50 : 0);
    EXPECT_FALSE(gs().triangleSelected);
  }
}

TEST_F(TriangleGame, SmallbElevenJumpsIntoTheEmptyHole) {
  const auto sounds = rec.sound.played.size();
  // Hole 12 at (98, 232) to hole 5 at (158, 136) passes hole 8 at (128, 184), the midpoint, where
  // smallb7 lies. The jumped peg is hidden and parked at 0, 0, so its old place is known only from
  // the undo fields.
  jump(12, 5);
  EXPECT_FALSE(c("smallb7").visible());
  EXPECT_EQ(c("smallb7").left(), 0);
  EXPECT_EQ(c("smallb7").top(), 0);
  EXPECT_EQ(c("smallb11").left(), 158);
  EXPECT_EQ(c("smallb11").top(), 136);
  EXPECT_EQ(gs().score, 50);
  EXPECT_EQ(gs().stonesLeft, 13);
  EXPECT_EQ(gs().triangleDirection, 3);
  EXPECT_TRUE(gs().undoAvailable);
  EXPECT_EQ(gs().undoMovedName, "smallb11");
  EXPECT_EQ(gs().undoMovedTop, 232);
  EXPECT_EQ(gs().undoMovedLeft, 98);
  EXPECT_EQ(gs().undoRemovedName, "smallb7");
  EXPECT_EQ(gs().undoRemovedTop, 184);
  EXPECT_EQ(gs().undoRemovedLeft, 128);
  EXPECT_FALSE(gs().triangleSelected);
  // A jump clears the flag but leaves the number of the peg that moved; the scan index likewise
  // stays on the jumped peg.
  EXPECT_EQ(gs().triangleSelectedPeg, 11);
  EXPECT_EQ(gs().triangleScanIndex, 7);
  EXPECT_FALSE(c("bily2").visible());
  ASSERT_EQ(rec.sound.played.size(), sounds + 1);
  EXPECT_EQ(rec.sound.played.back(), "klik");
}

TEST_F(TriangleGame, SmallbThirteenJumpsIntoTheEmptyHole) {
  jump(14, 5);
  expectParked("smallb8");
  expectOn("smallb13", 5);
  EXPECT_EQ(gs().triangleDirection, 4);
  EXPECT_EQ(gs().undoMovedName, "smallb13");
  EXPECT_EQ(gs().undoMovedTop, 232);
  EXPECT_EQ(gs().undoMovedLeft, 218);
  EXPECT_EQ(gs().undoRemovedName, "smallb8");
  EXPECT_EQ(gs().undoRemovedTop, 184);
  EXPECT_EQ(gs().undoRemovedLeft, 188);
  EXPECT_EQ(gs().score, 50);
  EXPECT_EQ(gs().stonesLeft, 13);
}

// from, to and the pairs in before are hole numbers; mover and jumped are peg numbers.
struct DirectionCase {
  int code;
  std::vector<std::pair<int, int>> before;
  int from, to;
  int mover, jumped;
};

TEST_F(TriangleGame, JumpsInEachOfTheSixDirections) {
  // The start layout offers just directions 3 and 4, so the others need a jump first. For
  // direction 1, 14 to 5 puts smallb13 into hole 5 and empties hole 9; smallb2 can then jump from
  // hole 2 over it to hole 9.
  const DirectionCase cases[] = {
      {1, {{14, 5}}, 2, 9, 2, 13},  // down and right
      {2, {{12, 5}}, 3, 8, 3, 11},  // down and left
      {3, {}, 12, 5, 11, 7},        // up and right
      {4, {}, 14, 5, 13, 8},        // up and left
      {5, {{14, 5}}, 7, 9, 6, 7},   // right
      {6, {{12, 5}}, 10, 8, 9, 8},  // left
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE("direction " + std::to_string(tc.code));
    restart();
    jumps(tc.before);
    // Taken after the preparing jumps, which have already scored.
    const int score = gs().score, stones = gs().stonesLeft;
    const ui::Control& from = c(hole(tc.from));
    const ui::Control& to = c(hole(tc.to));
    // Copied as numbers, because the jump parks this peg and its position is lost. The holes stay
    // put, so references do for them.
    const int jumpedLeft = c(peg(tc.jumped)).left(), jumpedTop = c(peg(tc.jumped)).top();
    // These four checks are on the table's own row: the mover must lie on the from hole and the
    // jumped peg at the exact midpoint. A wrong row stops here and is not taken for a fault of the
    // game.
    ASSERT_EQ(c(peg(tc.mover)).left(), from.left());
    ASSERT_EQ(c(peg(tc.mover)).top(), from.top());
    ASSERT_EQ(jumpedLeft * 2, from.left() + to.left());
    ASSERT_EQ(jumpedTop * 2, from.top() + to.top());
    const auto sounds = rec.sound.played.size();
    jump(tc.from, tc.to);
    expectParked(peg(tc.jumped));
    expectOn(peg(tc.mover), tc.to);
    EXPECT_EQ(gs().triangleDirection, tc.code);
    EXPECT_EQ(gs().score, score + 50);
    EXPECT_EQ(gs().stonesLeft, stones - 1);
    EXPECT_EQ(gs().triangleScanIndex, tc.jumped);
    EXPECT_EQ(gs().undoMovedName, peg(tc.mover));
    EXPECT_EQ(gs().undoMovedLeft, from.left());
    EXPECT_EQ(gs().undoMovedTop, from.top());
    EXPECT_EQ(gs().undoRemovedName, peg(tc.jumped));
    EXPECT_EQ(gs().undoRemovedLeft, jumpedLeft);
    EXPECT_EQ(gs().undoRemovedTop, jumpedTop);
    ASSERT_EQ(rec.sound.played.size(), sounds + 1);
    EXPECT_EQ(rec.sound.played.back(), "klik");
  }
}

using testing_support::MissCase;

TEST_F(TriangleGame, ClicksThatJumpNothingMoveNothingAndAreSilent) {
  // The direction a click that finds none leaves as it was.
  constexpr int kOld = 6;
  // In the fifth row smallb11 has moved to hole 5 and is sent back to hole 12. The distance fits,
  // so direction 2 is worked out, but smallb7 is gone from between and no jump follows. Clicking
  // another peg drops the choice instead of moving it; a second click on that peg chooses it.
  const MissCase cases[] = {
      {"hole with no peg chosen", {}, {"buttonb5"}, false, 0, kOld, 15, false},
      {"hole one step away in the row", {}, {"smallb4", "buttonb5"}, false, 4, kOld, 15, false},
      {"hole one step away down the side", {}, {"smallb2", "buttonb5"}, false, 2, kOld, 15, false},
      {"hole at no jump's distance", {}, {"smallb14", "buttonb5"}, false, 14, kOld, 15, false},
      {"two steps in line over the removed peg's old place", {{12, 5}}, {"smallb11", "buttonb12"}, false, 0, 2, 1, true},
      {"another peg clicked", {}, {"smallb11", "smallb13"}, false, 0, kOld, 15, false},
      {"another peg clicked twice chooses it", {}, {"smallb11", "smallb13", "smallb13"}, true, 13, kOld, 15, false},
      {"the mark clicked", {}, {"smallb11", "smallb11"}, false, 0, kOld, 15, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    restart();  // also ends a choice left by the case before
    const auto before = arrange(tc);
    // Set after arrange(), whose preparing jump would leave its own direction. A click that finds
    // no direction must then still show 6.
    gs().triangleDirection = kOld;
    if (tc.what == std::string("the mark clicked")) {
      // The mark lies over the chosen peg and takes the click, so this row tests the mark's
      // handler rather than the peg's.
      EXPECT_EQ(hitName(c("smallb11").windowLeft() + 22, c("smallb11").windowTop() + 22), "bily2");
    }
    clickOn(tc.clicks.back());

    EXPECT_EQ(gs().triangleSelected, tc.selected);
    EXPECT_EQ(gs().triangleSelectedPeg, tc.selectedPeg);
    EXPECT_EQ(gs().triangleDirection, tc.direction);
    EXPECT_EQ(gs().triangleScanIndex, tc.scanIndex);
    EXPECT_EQ(gs().triangleScanDone, tc.scanDone);
    expectUnchanged(before);
    // The mark is shown and hidden by the monitor, so its visibility can be compared only after a
    // tick.
    tick();
    EXPECT_EQ(c("bily2").visible(), tc.selected);
  }
  EXPECT_TRUE(rec.errors.shown.empty());
}

TEST_F(TriangleGame, TheMarkIsPlacedOverTheChosenPegAndShownByTheMonitor) {
  for (int n = 1; n <= 14; ++n) {
    SCOPED_TRACE(peg(n));
    clickOn(peg(n));
    EXPECT_TRUE(gs().triangleSelected);
    EXPECT_EQ(gs().triangleSelectedPeg, n);
    // The click moves the mark into place; it stays hidden until the tick.
    EXPECT_FALSE(c("bily2").visible());
    EXPECT_EQ(c("bily2").left(), c(peg(n)).left());
    EXPECT_EQ(c("bily2").top(), c(peg(n)).top());
    tick();
    EXPECT_TRUE(c("bily2").visible());
    clickOn(peg(n));  // through the mark
    EXPECT_FALSE(gs().triangleSelected);
    // Hides the mark again; without this tick the next peg's check for a hidden mark would fail.
    tick();
  }
}

using testing_support::kTriangleSolution;

class TriangleWholeGame : public TriangleGame {
 protected:
  // Plays the solution; the monitor ticks after every jump but the last.
  void play() {
    for (std::size_t i = 0; i < kTriangleSolution.size(); ++i) {
      auto [from, to] = kTriangleSolution[i];
      jump(from, to);
      // A failed ASSERT leaves play() but not the test that called it, so the callers check the
      // score again.
      ASSERT_EQ(gs().score, 50 * static_cast<int>(i + 1)) << "jump " << i + 1;
      // The tick after the last jump is left to the test, which can then see 650 before the win
      // adds its bonus.
      if (i + 1 < kTriangleSolution.size()) tick();
    }
  }
};

TEST_F(TriangleWholeGame, PlayedToOnePeg) {
  play();
  EXPECT_EQ(gs().score, 650);
  EXPECT_EQ(gs().stonesLeft, 1);
  // The whole list of sounds is compared: one for the new game and one for each of the 13 jumps,
  // with the win's still to come.
  std::vector<std::string> expected = {"new"};
  expected.insert(expected.end(), 13, "klik");
  EXPECT_EQ(rec.sound.played, expected);
  int shownPegs = 0;
  for (int n = 1; n <= 14; ++n) shownPegs += c(peg(n)).visible();
  EXPECT_EQ(shownPegs, 1);
  tick();
  EXPECT_EQ(gs().score, 1650);
  EXPECT_EQ(rec.sound.played.back(), "win");
  EXPECT_TRUE(shown("showscore"));
}

TEST_F(TriangleWholeGame, TheMoveBackAfterTheWinKeepsTheBonus) {
  play();
  tick();  // the win: bonus, score panel, monitor off
  ASSERT_EQ(gs().score, 1650);
  // Copied before the move back, so the checks below do not depend on the names staying in the
  // state.
  const std::string moved = gs().undoMovedName, removed = gs().undoRemovedName;
  // The score panel leaves the move-back button free.
  ASSERT_EQ(hitName(c("back2").windowLeft() + 5, c("back2").windowTop() + 5), "back2");
  clickOn("back2");
  // Only the jump's 50 points are taken off: 1650 - 50 = 1600. The undo fields keep their
  // positions after use, which lets the checks below compare against them.
  EXPECT_EQ(gs().score, 1600);
  EXPECT_EQ(gs().stonesLeft, 2);
  EXPECT_FALSE(gs().undoAvailable);
  EXPECT_TRUE(c(moved).visible());
  EXPECT_EQ(c(moved).left(), gs().undoMovedLeft);
  EXPECT_EQ(c(moved).top(), gs().undoMovedTop);
  EXPECT_TRUE(c(removed).visible());
  EXPECT_EQ(c(removed).left(), gs().undoRemovedLeft);
  EXPECT_EQ(c(removed).top(), gs().undoRemovedTop);
  tick();  // the monitor is off: no second end, the counters stay
  EXPECT_EQ(gs().score, 1600);
  // The labels still read 650 and 1 while the state holds 1600 and 2, which shows that the tick
  // refreshed nothing.
  EXPECT_EQ(label("skore").caption(), "650");
  EXPECT_EQ(label("kameny").caption(), "1");
  EXPECT_TRUE(shown("showscore"));
}

}  // namespace
