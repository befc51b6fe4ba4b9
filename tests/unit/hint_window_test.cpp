// The hint and the notes through the real main window, headless: H and the
// right button ask, the solver's answers come back through the window-thread
// service (the test runs them as the event loop would), and the hint moves
// the keyboard cursor to the target. Whole games won by hints alone, a chosen
// peg kept or dropped, answers for a board that has changed, right clicks
// that are not on the board, and the notes after a dead end and after a hint
// with no win, in both languages.
#include <string>
#include <vector>

#include "board_fixture.h"
#include "game/hint.h"

namespace {

using game::Board;
using testing_support::BoardKind;

class HintWindow : public testing_support::BoardGame,
                   public ::testing::WithParamInterface<const BoardKind*> {
 protected:
  HintWindow() : BoardGame(*GetParam()) {}
  bool cross() const { return GetParam() == &testing_support::kCrossBoard; }
  Board board() const { return cross() ? Board::Cross : Board::Triangle; }
  bool selected() { return cross() ? gs().crossSelected : gs().triangleSelected; }
  int selectedPeg() { return cross() ? gs().crossSelectedPeg : gs().triangleSelectedPeg; }
  std::string mark() const { return cross() ? "bily" : "bily2"; }
  game::BoardImages images() { return game::BoardImages(form()); }
  game::BoardCursor& cursor() { return win->cursor(); }

  void pressH() { form().key(ui::KeyPress{ui::Key::Letter, 'h'}); }
  void rightClick(int x, int y) {
    form().mouseDown(x, y, ui::MouseButton::Right);
    form().mouseUp(x, y, ui::MouseButton::Right);
  }
  void rightClickOn(const std::string& name) {
    const ui::Control& ctl = c(name);
    rightClick(ui::Form::centreX(ctl), ui::Form::centreY(ctl));
  }
  // A point of the board's own picture between holes.
  std::pair<int, int> betweenHoles() const {
    return cross() ? std::pair{86, 190} : std::pair{250, 115};
  }
  // Runs the answers as they come, as the event loop would, until the hint
  // has all it asked for.
  void answer() {
    while (win->hints().asking()) ASSERT_GT(rec.posted.waitAndRun(), 0u) << "no answer came";
  }
  std::string firstPegOnTheBoard() {
    for (int n = 1; n <= GetParam()->pegs; ++n)
      if (holeOf(pegName(n))) return pegName(n);
    return {};
  }
  // The hole the peg image stands on, or 0.
  int holeOf(const std::string& peg) {
    for (int n = 1; n <= game::holeCount(board()); ++n)
      if (game::pegOn(images(), board(), n) == &c(peg)) return n;
    return 0;
  }
  // Whether the peg on hole `from` has a jump that still wins.
  bool winningJumpFrom(int from) {
    const game::BoardPosition p = game::readPosition(images());
    for (const auto& j : game::boardJumps(board()))
      if (j.from == from && (p.pegs & game::holeBit(j.over)) && !(p.pegs & game::holeBit(j.to)) &&
          solver.solve(board(), game::afterJump(p.pegs, j)).win)
        return true;
    return false;
  }
  // The hint has chosen a peg whose jump to the cursor's hole still wins;
  // the cursor shows there, as the arrow keys show it.
  void expectHinted() {
    ASSERT_TRUE(selected());
    const int from = holeOf(pegName(selectedPeg()));
    const int to = cursor().hole();
    ASSERT_TRUE(cursor().shown());
    EXPECT_EQ(cursor().board(), board());
    EXPECT_NE(ringShown(), nullptr);
    EXPECT_EQ(game::pegOn(images(), board(), to), nullptr) << "the target holds a peg";
    const game::BoardPosition p = game::readPosition(images());
    bool wins = false;
    for (const auto& j : game::boardJumps(board()))
      if (j.from == from && j.to == to && (p.pegs & game::holeBit(j.over)))
        wins = solver.solve(board(), game::afterJump(p.pegs, j)).win;
    EXPECT_TRUE(wins) << "from " << from << " to " << to;
  }
  std::string language(bool english, const char* czech, const char* inEnglish) {
    return english ? inEnglish : czech;
  }

  game::Solver solver;
};

TEST_P(HintWindow, AGameIsWonByHintsAloneThroughTheKeyAndTheRightButton) {
  const int pegs = GetParam()->pegs;
  for (int made = 0; made < pegs - 1; ++made) {
    SCOPED_TRACE(made);
    const int score = gs().score, stones = gs().stonesLeft;
    const auto sounds = rec.sound.played.size();
    // H, a right click on a peg, a right click between the holes, in turn.
    if (made % 3 == 0) {
      pressH();
    } else if (made % 3 == 1) {
      rightClickOn(firstPegOnTheBoard());
    } else {
      auto [x, y] = betweenHoles();
      rightClick(x, y);
    }
    answer();
    expectHinted();
    tick();
    const std::string chosen = pegName(selectedPeg());
    EXPECT_TRUE(c(mark()).visible());
    EXPECT_EQ(c(mark()).left(), c(chosen).left());
    EXPECT_EQ(c(mark()).top(), c(chosen).top());
    // The hint changed no score, no counter and requested no sound.
    EXPECT_EQ(gs().score, score);
    EXPECT_EQ(gs().stonesLeft, stones);
    EXPECT_EQ(label("kameny").caption(), std::to_string(stones));
    EXPECT_EQ(rec.sound.played.size(), sounds);
    // The player's click on the hole the cursor shows makes the jump.
    const int to = cursor().hole();
    clickOn(holeName(to));
    tick();
    ASSERT_EQ(gs().stonesLeft, stones - 1);
    expectOn(chosen, to);
  }
  EXPECT_EQ(gs().score, 50 * (pegs - 1) + 1000);
  EXPECT_TRUE(shown("showscore"));
  EXPECT_EQ(notesShown(), 0u) << "a note during a game that was won";
  // With one peg left a hint does nothing.
  pressH();
  answer();
  EXPECT_FALSE(selected());
  EXPECT_EQ(notesShown(), 0u);
}

TEST_P(HintWindow, AChosenPegWithAWinningJumpKeepsItsChoiceAnyOtherIsDropped) {
  for (int n = 1; n <= GetParam()->pegs; ++n) {
    SCOPED_TRACE(pegName(n));
    restart();
    clickOn(pegName(n));
    if (n % 2) tick();  // the mark shown over it, or not yet
    const bool keeps = winningJumpFrom(holeOf(pegName(n)));
    pressH();
    answer();
    expectHinted();
    EXPECT_EQ(selectedPeg() == n, keeps);
    clickOn(holeName(cursor().hole()));
    tick();
    EXPECT_EQ(gs().score, 50);
  }
}

TEST_P(HintWindow, AnAnswerForABoardThatHasChangedIsDropped) {
  const auto& first = cross() ? testing_support::kCrossSolution.front()
                              : testing_support::kTriangleSolution.front();
  // Asked, then a jump before the answer came: the answer is for a board
  // that is gone.
  pressH();
  jump(first.first, first.second);
  tick();
  answer();
  EXPECT_FALSE(selected());
  EXPECT_FALSE(cursor().shown());
  // Asked, then a peg chosen by the player: the choice stays as it is.
  const int stones = gs().stonesLeft;
  pressH();
  clickOn(pegName(2));
  answer();
  EXPECT_TRUE(selected());
  EXPECT_EQ(selectedPeg(), 2);
  EXPECT_FALSE(cursor().shown());
  clickOn(pegName(2));  // dropped again
  tick();
  ASSERT_FALSE(selected());
  // Asked twice with a jump between: the newer question is answered, once,
  // for the board as it is now.
  pressH();
  const auto& second =
      cross() ? testing_support::kCrossSolution[1] : testing_support::kTriangleSolution[1];
  jump(second.first, second.second);
  tick();
  pressH();
  answer();
  expectHinted();
  EXPECT_EQ(gs().stonesLeft, stones - 1);
}

TEST_P(HintWindow, ADeadEndIsToldTheMomentItHappensAndAHintThereSaysNoWin) {
  const std::vector<game::SolverJump> path = testing_support::pathToDeadEnd(board());
  ASSERT_FALSE(path.empty());
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Czech");
    restart();
    if (english) clickOn("Image2");
    std::size_t serial = notesShown();
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      jump(path[i].from, path[i].to);
      tick();
      EXPECT_EQ(notesShown(), serial) << "a note after an ordinary jump";
    }
    // The last jump: the note comes with the jump's click, before any tick.
    jump(path.back().from, path.back().to);
    EXPECT_EQ(notesShown(), ++serial);
    EXPECT_EQ(lastNote(),
              language(english, app::Hints::kDeadEndCzech, app::Hints::kDeadEndEnglish));
    tick();
    tick();
    EXPECT_EQ(notesShown(), serial) << "told more than once";
    // Nothing else changes: the game goes on, the move back works.
    EXPECT_TRUE(form().findTimer("Timer1")->enabled());
    EXPECT_FALSE(shown("showscore"));
    const int stones = gs().stonesLeft;
    const int score = gs().score;
    // A hint there: the note that no win is left, and no sound effect.
    const auto sounds = rec.sound.played.size();
    pressH();
    answer();
    EXPECT_EQ(rec.sound.played.size(), sounds) << "an effect for a hint with no win";
    EXPECT_EQ(notesShown(), ++serial);
    EXPECT_EQ(lastNote(), language(english, app::Hints::kNoWinCzech, app::Hints::kNoWinEnglish));
    EXPECT_EQ(gs().score, score);
    EXPECT_EQ(gs().stonesLeft, stones);
    EXPECT_FALSE(selected());
    clickOn(cross() ? "back1" : "back2");
    tick();
    EXPECT_EQ(gs().stonesLeft, stones + 1);
    EXPECT_EQ(notesShown(), serial);
    // Into the dead end again: told again.
    jump(path.back().from, path.back().to);
    EXPECT_EQ(notesShown(), ++serial);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, HintWindow,
                         ::testing::Values(&testing_support::kCrossBoard,
                                           &testing_support::kTriangleBoard),
                         [](const auto& info) {
                           return std::string(info.param->pegPrefix) == "small" ? "Cross"
                                                                                : "Triangle";
                         });

class HintAsks : public testing_support::WindowTest {
 protected:
  bool asking() { return win->hints().asking(); }
  void reopen() {
    ASSERT_EQ(rec.posted.run(), 0u);  // nothing left for the window that goes
    closeWindow();
    win = std::make_unique<app::MainWindow>(rec.services(), "tiberlund");
    win->create();
  }
};

TEST_F(HintAsks, OnlyARightClickOnTheActiveBoardAsks) {
  struct Case {
    const char* what;
    const char* board;   // its start icon
    const char* panel;   // a menu entry that opens a panel first, or nullptr
    int pressX, pressY;  // the right button's press
    int releaseX, releaseY;
    bool asks;
  };
  const std::vector<Case> cases = {
      {"a Cross hole", "Cross", nullptr, 206, 238, 206, 238, true},
      {"a Cross peg, released on its margin", "Cross", nullptr, 158, 94, 140, 76, true},
      {"the Cross field between holes", "Cross", nullptr, 86, 190, 86, 190, true},
      {"a Cross peg, released on another", "Cross", nullptr, 158, 94, 206, 94, false},
      {"the move-back arrow", "Cross", nullptr, 61, 387, 61, 387, false},
      {"the peg counter's icon", "Cross", nullptr, 498, 229, 498, 229, false},
      {"the menu", "Cross", nullptr, 463, 59, 463, 59, false},
      {"the frame beside the board", "Cross", nullptr, 390, 300, 390, 300, false},
      {"a Cross hole under the help", "Cross", "napoveda", 206, 238, 206, 238, false},
      {"a Triangle hole", "Triangle", nullptr, 220, 213, 220, 213, true},
      {"the Triangle picture between holes", "Triangle", nullptr, 250, 115, 250, 115, true},
      {"the Triangle panel beyond its holes", "Triangle", nullptr, 50, 65, 50, 65, false},
      {"the Triangle's move-back arrow", "Triangle", nullptr, 61, 387, 61, 387, false},
      {"the welcome panel", nullptr, nullptr, 206, 238, 206, 238, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    reopen();
    if (tc.board) clickOn(tc.board);
    tick();
    if (tc.panel) clickOn(tc.panel);
    form().mouseDown(tc.pressX, tc.pressY, ui::MouseButton::Right);
    form().mouseUp(tc.releaseX, tc.releaseY, ui::MouseButton::Right);
    EXPECT_EQ(asking(), tc.asks);
    // The right button itself changes nothing of the game.
    EXPECT_FALSE(gs().crossSelected || gs().triangleSelected);
    if (tc.asks) {
      ASSERT_GT(rec.posted.waitAndRun(), 0u);
      EXPECT_NE(gs().crossSelected, gs().triangleSelected);  // the hint chose a peg
    }
    EXPECT_FALSE(asking());
  }
}

TEST_F(HintAsks, HIsAShortcutLetterThatAnEditBoxKeeps) {
  clickOn("Cross");
  tick();
  clickOn("hiskore");
  clickOn("Image21");  // the sending form
  clickOn("name");
  form().key(ui::KeyPress{ui::Key::Letter, 'h'});
  EXPECT_FALSE(asking());
  clickOn("Image26");  // closed: the box has no focus any more
  if (shown("best")) clickOn("Image20");
  form().key(ui::KeyPress{ui::Key::Letter, 'h'});
  EXPECT_TRUE(asking());
  ASSERT_GT(rec.posted.waitAndRun(), 0u);
  EXPECT_TRUE(gs().crossSelected);
}

}  // namespace
