// Playing the Cross board through clicks at window points on the real main
// window: the jumps in the four directions, the clicks that jump nothing, the
// order of the search for the jumped peg, the board's quirks, a whole game
// played to one peg, and thousands of random clicks on either board.
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"

namespace {

using testing_support::WindowTest;

std::string peg(int n) { return "small" + std::to_string(n); }
std::string hole(int n) { return "button" + std::to_string(n); }

using testing_support::Look;

class CrossGame : public testing_support::BoardGame {
 protected:
  CrossGame() : BoardGame(testing_support::kCrossBoard) {}
};

TEST_F(CrossGame, TheStartLayoutFollowsTheRowsOfTheCross) {
  int n = 0;
  for (int row = 1; row <= 7; ++row) {
    const bool wide = row >= 3 && row <= 5;
    for (int column = wide ? 1 : 3; column <= (wide ? 7 : 5); ++column) {
      ++n;
      EXPECT_EQ(c(hole(n)).left(), 40 + 48 * (column - 1)) << hole(n);
      EXPECT_EQ(c(hole(n)).top(), 72 + 48 * (row - 1)) << hole(n);
      if (n != 17) expectOn(peg(n < 17 ? n : n - 1), n);
    }
  }
  EXPECT_EQ(n, 33);
  EXPECT_EQ(hitName(c("button17").left() + 22, c("button17").top() + 22), "button17");
}

struct JumpCase {
  const char* what;
  int from, to;
  int mover, jumped;
  int direction;
};

TEST_F(CrossGame, JumpsInEachDirectionIntoTheCentre) {
  const JumpCase cases[] = {
      {"down", 5, 17, 5, 10, 1},
      {"up", 29, 17, 28, 23, 2},
      {"right", 15, 17, 15, 16, 3},
      {"left", 19, 17, 18, 17, 4},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    restart();
    const auto sounds = rec.sound.played.size();
    const ui::Control& from = c(hole(tc.from));
    const ui::Control& jumpedHole = c(hole(tc.jumped < 17 ? tc.jumped : tc.jumped + 1));
    jump(tc.from, tc.to);

    expectParked(peg(tc.jumped));
    expectOn(peg(tc.mover), tc.to);
    EXPECT_EQ(gs().score, 50);
    EXPECT_EQ(gs().stonesLeft, 31);
    EXPECT_EQ(gs().crossDirection, tc.direction);
    EXPECT_FALSE(gs().crossSelected);
    EXPECT_EQ(gs().crossSelectedPeg, tc.mover);  // kept after the jump
    EXPECT_TRUE(gs().crossScanDone);
    // The search counts down from small32 and stops at the jumped peg.
    EXPECT_EQ(gs().crossScanIndex, tc.jumped);
    EXPECT_TRUE(gs().undoAvailable);
    EXPECT_EQ(gs().undoMovedName, peg(tc.mover));
    EXPECT_EQ(gs().undoMovedLeft, from.left());
    EXPECT_EQ(gs().undoMovedTop, from.top());
    EXPECT_EQ(gs().undoRemovedName, peg(tc.jumped));
    EXPECT_EQ(gs().undoRemovedLeft, jumpedHole.left());
    EXPECT_EQ(gs().undoRemovedTop, jumpedHole.top());
    ASSERT_EQ(rec.sound.played.size(), sounds + 1);
    EXPECT_EQ(rec.sound.played.back(), "klik");
    EXPECT_EQ(gs().currentSound, "klik");
    EXPECT_FALSE(c("bily").visible());
    tick();
    EXPECT_EQ(label("skore").caption(), "50");
    EXPECT_EQ(label("kameny").caption(), "31");
  }
}

using testing_support::MissCase;

TEST_F(CrossGame, ClicksThatJumpNothingMoveNothingAndAreSilent) {
  // The direction a click that finds none leaves as it was.
  constexpr int kOld = 4;
  const MissCase cases[] = {
      {"hole with no peg chosen", {}, {"button17"}, false, 0, kOld, 33, false},
      {"hole one place away", {}, {"small10", "button17"}, false, 10, kOld, 33, false},
      {"hole on a diagonal", {}, {"small9", "button17"}, false, 9, kOld, 33, false},
      {"hole three places away", {}, {"small2", "button17"}, false, 2, kOld, 33, false},
      {"two places down with no peg between", {{5, 17}}, {"small2", "button10"}, false, 0, 1, 1, true},
      {"two places up over the removed peg's old place", {{5, 17}}, {"small5", "button5"}, false, 0, 2, 1, true},
      {"another peg clicked", {}, {"small5", "small9"}, false, 0, kOld, 33, false},
      {"another peg clicked twice chooses it", {}, {"small5", "small9", "small9"}, true, 9, kOld, 33, false},
      {"the mark clicked", {}, {"small5", "small5"}, false, 0, kOld, 33, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    restart();
    clickOn("button17");  // ends a choice left by the case before
    tick();
    const auto before = arrange(tc);
    gs().crossDirection = kOld;
    clickOn(tc.clicks.back());

    EXPECT_EQ(gs().crossSelected, tc.selected);
    EXPECT_EQ(gs().crossSelectedPeg, tc.selectedPeg);
    EXPECT_EQ(gs().crossDirection, tc.direction);
    EXPECT_EQ(gs().crossScanIndex, tc.scanIndex);
    EXPECT_EQ(gs().crossScanDone, tc.scanDone);
    expectUnchanged(before);
    tick();
    EXPECT_EQ(c("bily").visible(), tc.selected);
  }
  EXPECT_TRUE(rec.errors.shown.empty());
}

TEST_F(CrossGame, TheSearchTakesTheHighestNumberedPegHalfwayShownOrNot) {
  // Three pegs share the middle place of small5's jump down into the centre:
  // small10 (on its hole), small3 and a hidden small31.
  const ui::Control& middle = c("button10");
  for (const char* name : {"small3", "small31"}) {
    c(name).setLeft(middle.left());
    c(name).setTop(middle.top());
  }
  c("small31").hide();
  jump(5, 17);
  EXPECT_EQ(gs().undoRemovedName, "small31");
  EXPECT_EQ(gs().crossScanIndex, 31);
  expectParked("small31");
  EXPECT_TRUE(c("small3").visible());
  EXPECT_TRUE(c("small10").visible());
  EXPECT_EQ(c("small10").top(), middle.top());
}

TEST_F(CrossGame, TheMarkShowsAtOnceExceptForEightPegs) {
  const std::set<int> late = {1, 2, 3, 4, 6, 7, 15, 16};
  for (int n = 1; n <= 32; ++n) {
    SCOPED_TRACE(peg(n));
    clickOn(peg(n));
    ASSERT_TRUE(gs().crossSelected);
    EXPECT_EQ(gs().crossSelectedPeg, n);
    EXPECT_EQ(c("bily").visible(), late.count(n) == 0);
    EXPECT_EQ(c("bily").left(), c(peg(n)).left());
    EXPECT_EQ(c("bily").top(), c(peg(n)).top());
    tick();
    EXPECT_TRUE(c("bily").visible());
    // The shown mark covers the peg: the next click drops the choice through it.
    EXPECT_EQ(hitName(c(peg(n)).left() + 22, c(peg(n)).top() + 22), "bily");
    clickOn(peg(n));
    EXPECT_FALSE(gs().crossSelected);
    EXPECT_TRUE(c("bily").visible());  // until the monitor's next tick
    tick();
    EXPECT_FALSE(c("bily").visible());
  }
}

TEST_F(CrossGame, SmallOneMovingDownWithNothingBetweenSoundsWrong) {
  jumps({{15, 17}, {4, 16}});  // empties button4 and button9
  const auto before = pegs();
  jump(1, 9);
  EXPECT_EQ(pegs(), before);
  EXPECT_EQ(gs().score, 100);
  EXPECT_EQ(gs().crossSelectedPeg, 0);
  EXPECT_EQ(gs().crossScanIndex, 1);
  EXPECT_EQ(gs().currentSound, "wrong");
  EXPECT_EQ(rec.sound.played, (std::vector<std::string>{"new", "klik", "klik", "wrong"}));
}

TEST_F(CrossGame, SmallOneMovingAnyOtherWayWithNothingBetweenIsSilent) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> before;
    std::vector<int> parked;  // pegs taken off the board by hand
    int to;
    int direction;
  };
  const Case cases[] = {
      // small1 has jumped down to button9; button4 and button1 are empty.
      {"up", {{5, 17}, {8, 10}, {1, 9}}, {}, 1, 2},
      {"right", {}, {2, 3}, 3, 3},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    restart();
    jumps(tc.before);
    for (int n : tc.parked) {
      c(peg(n)).hide();
      c(peg(n)).setLeft(0);
      c(peg(n)).setTop(0);
    }
    const auto before = pegs();
    const int score = gs().score;
    const std::size_t sounds = rec.sound.played.size();
    const std::string sound = gs().currentSound;
    clickOn("small1");
    tick();
    clickOn(hole(tc.to));
    EXPECT_EQ(gs().crossDirection, tc.direction);
    EXPECT_TRUE(gs().crossScanDone);
    EXPECT_EQ(gs().crossScanIndex, 1);
    EXPECT_EQ(gs().crossSelectedPeg, 0);
    EXPECT_EQ(pegs(), before);
    EXPECT_EQ(gs().score, score);
    EXPECT_EQ(rec.sound.played.size(), sounds);
    EXPECT_EQ(gs().currentSound, sound);
  }
}

TEST_F(CrossGame, SmallSixJumpingUpIsSilent) {
  // small6 first jumps down (with its click), then back up over small9.
  jumps({{19, 17}, {6, 18}, {9, 11}});
  ASSERT_EQ(rec.sound.played, (std::vector<std::string>{"new", "klik", "klik", "klik"}));
  jump(18, 6);
  expectOn("small6", 6);
  expectParked("small9");
  EXPECT_EQ(gs().score, 200);
  EXPECT_EQ(gs().stonesLeft, 28);
  EXPECT_EQ(gs().crossDirection, 2);
  EXPECT_EQ(gs().undoMovedName, "small6");
  EXPECT_EQ(gs().undoRemovedName, "small9");
  EXPECT_EQ(rec.sound.played.size(), 4u);
  EXPECT_EQ(gs().currentSound, "klik");
}

using testing_support::kCrossSolution;

TEST_F(CrossGame, AWholeGamePlayedToOnePeg) {
  // small6 never jumps up in this solution, so every jump clicks.
  std::vector<std::string> expected = {"new"};
  expected.insert(expected.end(), kCrossSolution.size(), "klik");
  for (std::size_t i = 0; i < kCrossSolution.size(); ++i) {
    auto [from, to] = kCrossSolution[i];
    const ui::Control& f = c(hole(from));
    const std::string mover = hitName(f.windowLeft() + 22, f.windowTop() + 22);
    ASSERT_EQ(mover.rfind("small", 0), 0u) << "no peg on " << hole(from);
    jump(from, to);
    ASSERT_EQ(gs().score, 50 * static_cast<int>(i + 1)) << "jump " << i + 1;
    ASSERT_EQ(gs().undoMovedName, mover);
    if (i + 1 < kCrossSolution.size()) tick();
  }
  EXPECT_EQ(gs().score, 1550);
  EXPECT_EQ(gs().stonesLeft, 1);
  EXPECT_EQ(rec.sound.played, expected);
  tick();
  EXPECT_EQ(gs().score, 2550);
  EXPECT_EQ(rec.sound.played.back(), "win");
  EXPECT_TRUE(shown("showscore"));
}

// Random clicks anywhere on the window, on either board, must keep the game
// state within its rules after every click.
class RandomClicks : public WindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  struct Board {
    std::string pegPrefix, holePrefix;
    int pegs, holes;
  };
  static Board cross() { return {"small", "button", 32, 33}; }
  static Board triangle() { return {"smallb", "buttonb", 14, 15}; }

  static bool isHoleOf(const Board& b, const std::string& name) {
    if (name.rfind(b.holePrefix, 0) != 0) return false;
    const std::string rest = name.substr(b.holePrefix.size());
    return !rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos;
  }

  // Every peg is either shown on a hole of its board, alone there, or hidden
  // and parked at (0, 0). Returns the number shown.
  int checkBoard(const Board& b) {
    std::set<std::pair<int, int>> holes, taken;
    for (int n = 1; n <= b.holes; ++n) {
      const auto& h = c(b.holePrefix + std::to_string(n));
      holes.insert({h.left(), h.top()});
    }
    int shownPegs = 0;
    for (int n = 1; n <= b.pegs; ++n) {
      const auto& p = c(b.pegPrefix + std::to_string(n));
      const std::pair<int, int> at{p.left(), p.top()};
      if (p.visible()) {
        ++shownPegs;
        EXPECT_TRUE(holes.count(at)) << p.name() << " off the holes";
        EXPECT_TRUE(taken.insert(at).second) << p.name() << " shares a hole";
      } else {
        EXPECT_EQ(at, std::make_pair(0, 0)) << p.name() << " hidden but not parked";
      }
    }
    return shownPegs;
  }
};

TEST_P(RandomClicks, KeepTheGameStateWithinItsRules) {
  clickOn(GetParam());
  tick();
  std::mt19937 rng(std::string(GetParam()) == "Cross" ? 20240611 : 1123);
  std::uniform_int_distribution<int> anyX(0, app::MainWindow::kWidth - 1);
  std::uniform_int_distribution<int> anyY(0, app::MainWindow::kHeight - 1);
  std::uniform_int_distribution<int> inBox(0, 43), anyOf(1, 1000);
  const Board cr = cross(), tr = triangle();
  int jumps = 0, holeClicks = 0;
  for (int i = 0; i < 4000; ++i) {
    // The menu's panels, once open, would take most clicks off the boards
    // for long: now and then they are closed again.
    if (i % 50 == 0)
      for (const char* panel : {"help", "about", "best", "showscore", "sendonline"}) c(panel).hide();
    // One click in ten anywhere on the window, one in twenty on the board's
    // move-back button; the others at a random point of a random shown peg
    // or empty hole of the board on show.
    int x = anyX(rng), y = anyY(rng);
    const Board& b = c("level1").visible() ? tr : cr;
    if (i % 20 == 1) {
      const ui::Control& back = c(&b == &tr ? "back2" : "back1");
      x = back.windowLeft() + inBox(rng) % back.width();
      y = back.windowTop() + inBox(rng) % back.height();
    } else if (i % 10 != 0) {
      std::vector<const ui::Control*> pegs, empty;
      std::set<std::pair<int, int>> taken;
      for (int n = 1; n <= b.pegs; ++n) {
        const ui::Control& p = c(b.pegPrefix + std::to_string(n));
        if (!p.visible()) continue;
        pegs.push_back(&p);
        taken.insert({p.left(), p.top()});
      }
      for (int n = 1; n <= b.holes; ++n) {
        const ui::Control& h = c(b.holePrefix + std::to_string(n));
        if (!taken.count({h.left(), h.top()})) empty.push_back(&h);
      }
      const auto& from = (anyOf(rng) % 2 && !empty.empty()) || pegs.empty() ? empty : pegs;
      const ui::Control& box = *from[anyOf(rng) % from.size()];
      x = box.windowLeft() + inBox(rng);
      y = box.windowTop() + inBox(rng);
    }
    const std::string target = hitName(x, y);
    const int scoreBefore = gs().score;
    clickAt(x, y);
    SCOPED_TRACE("click " + std::to_string(i) + " at " + std::to_string(x) + "," +
                 std::to_string(y) + " on " + target);
    if (gs().score > scoreBefore) ++jumps;
    if (isHoleOf(cr, target)) {
      ++holeClicks;
      EXPECT_FALSE(gs().crossSelected);
      EXPECT_FALSE(c("bily").visible());
    }
    if (isHoleOf(tr, target)) {
      ++holeClicks;
      EXPECT_FALSE(gs().triangleSelected);
      EXPECT_FALSE(c("bily2").visible());
    }
    tick();
    const core::GameState& s = gs();
    EXPECT_TRUE(!s.crossSelected || (s.crossSelectedPeg >= 1 && s.crossSelectedPeg <= 32));
    EXPECT_TRUE(!s.triangleSelected || (s.triangleSelectedPeg >= 1 && s.triangleSelectedPeg <= 14));
    EXPECT_TRUE(s.crossScanIndex >= 0 && s.crossScanIndex <= 33);
    EXPECT_TRUE(s.triangleScanIndex >= 0 && s.triangleScanIndex <= 15);
    const int crossShown = checkBoard(cr), triangleShown = checkBoard(tr);
    const bool onTriangle = c("level1").visible();
    EXPECT_EQ(s.stonesLeft, onTriangle ? triangleShown : crossShown);
    EXPECT_EQ(s.score, 50 * ((onTriangle ? 14 : 32) - s.stonesLeft));
    ASSERT_TRUE(rec.errors.shown.empty()) << rec.errors.shown[0].text;
    if (HasFailure()) break;
  }
  // The run reached the boards, not only the menu and its panels.
  EXPECT_GT(holeClicks, 50);
  EXPECT_GT(jumps, 0);
}

INSTANTIATE_TEST_SUITE_P(OnEachBoard, RandomClicks, ::testing::Values("Cross", "Triangle"));

}  // namespace
