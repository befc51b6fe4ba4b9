// Hints and dead ends on the real main window, headless: games won by hints
// alone on both boards, hints with a peg already chosen, with no win left and
// under a panel, and the dead-end watch.
#include "game/hint.h"

#include <optional>
#include <string>
#include <vector>

#include "board_fixture.h"

namespace {

using game::Board;
using game::HintResult;
using testing_support::BoardKind;

class Hints : public testing_support::BoardGame,
              public ::testing::WithParamInterface<const BoardKind*> {
 protected:
  Hints() : BoardGame(*GetParam()) {}
  core::Context ctx() { return {form(), gs()}; }
  bool cross() const { return GetParam() == &testing_support::kCrossBoard; }
  bool selected() { return cross() ? gs().crossSelected : gs().triangleSelected; }
  int selectedPeg() { return cross() ? gs().crossSelectedPeg : gs().triangleSelectedPeg; }
  std::string mark() const { return cross() ? "bily" : "bily2"; }
  game::BoardImages images() { return game::BoardImages(form()); }
  // The hint with the answers the window's solver would bring: for the
  // position, and for the chosen peg's jumps until one of them wins.
  HintResult hint() {
    const game::BoardPosition p = game::readPosition(images());
    std::optional<game::SolverJump> chosenWins;
    for (const game::SolverJump& j : game::chosenPegJumps(ctx(), images(), p))
      if (solver.solve(p.board, game::afterJump(p.pegs, j)).win) {
        chosenWins = j;
        break;
      }
    return *game::applyHint(ctx(), images(), p, solver.solve(p.board, p.pegs), chosenWins);
  }
  std::vector<game::SolverJump> pathToDeadEnd() {
    return testing_support::pathToDeadEnd(cross() ? Board::Cross : Board::Triangle);
  }
  game::Solver solver;
};

TEST_P(Hints, AGameIsWonByHintsAlone) {
  const int pegs = GetParam()->pegs;
  for (int jumpsMade = 0; jumpsMade < pegs - 1; ++jumpsMade) {
    SCOPED_TRACE(jumpsMade);
    const int score = gs().score, stones = gs().stonesLeft;
    const auto sounds = rec.sound.played.size();
    const HintResult r = hint();
    ASSERT_EQ(r.kind, HintResult::Kind::Chosen);
    // The peg on the hole the jump starts from is chosen, as by its click.
    ASSERT_EQ(r.peg, game::pegOn(images(), r.board, r.from)->name());
    EXPECT_TRUE(selected());
    EXPECT_EQ(pegName(selectedPeg()), r.peg);
    EXPECT_EQ(gs().score, score);
    EXPECT_EQ(gs().stonesLeft, stones);
    EXPECT_EQ(rec.sound.played.size(), sounds);
    tick();
    EXPECT_TRUE(c(mark()).visible());
    EXPECT_EQ(c(mark()).left(), c(r.peg).left());
    EXPECT_EQ(c(mark()).top(), c(r.peg).top());
    // A second hint keeps the choice and points at the same hole.
    const HintResult again = hint();
    EXPECT_EQ(again.kind, HintResult::Kind::Target);
    EXPECT_EQ(again.peg, r.peg);
    EXPECT_EQ(again.from, r.from);
    EXPECT_EQ(pegName(selectedPeg()), r.peg);
    // The player's click on the target hole makes the jump.
    clickOn(holeName(r.to));
    tick();
    ASSERT_EQ(gs().stonesLeft, stones - 1);
    expectOn(r.peg, r.to);
  }
  // The win, as the monitor ends any game: bonus, sound, score panel.
  EXPECT_EQ(gs().score, 50 * (pegs - 1) + 1000);
  EXPECT_EQ(label("aktual").caption(), std::to_string(50 * (pegs - 1) + 1000));
  EXPECT_TRUE(shown("showscore"));
  EXPECT_EQ(rec.sound.played.back(), "win");
  EXPECT_EQ(hint().kind, HintResult::Kind::Won);
}

TEST_P(Hints, AnotherChosenPegIsDroppedFirst) {
  // Every peg of the start, chosen and then hinted: a peg with a winning jump
  // keeps its choice; any other is dropped as its click (or its mark's) would.
  for (int n = 1; n <= GetParam()->pegs; ++n) {
    SCOPED_TRACE(pegName(n));
    restart();
    clickOn(pegName(n));
    if (n % 2) tick();  // the mark shown over it, or not yet
    const HintResult r = hint();
    const bool keeps = r.kind == HintResult::Kind::Target;
    EXPECT_TRUE(keeps || r.kind == HintResult::Kind::Chosen);
    EXPECT_TRUE(selected());
    EXPECT_EQ(pegName(selectedPeg()), r.peg);
    EXPECT_EQ(keeps, r.peg == pegName(n));
    EXPECT_EQ(gs().score, 0);
    clickOn(holeName(r.to));
    tick();
    EXPECT_EQ(gs().score, 50);
  }
}

TEST_P(Hints, ADeadEndIsToldOnceAndAHintThereFindsNoWinAndPlaysNothing) {
  const std::vector<game::SolverJump> path = pathToDeadEnd();
  ASSERT_FALSE(path.empty());
  game::DeadEndWatch watch;
  EXPECT_FALSE(watch.check(images()));
  for (const auto& j : path) {
    EXPECT_FALSE(watch.check(images()));  // ordinary jumps are no dead end
    jump(j.from, j.to);
    tick();
  }
  EXPECT_TRUE(watch.check(images()));
  tick();
  EXPECT_FALSE(watch.check(images()));  // once, not on every tick
  const int score = gs().score, stones = gs().stonesLeft;
  const auto sounds = rec.sound.played.size();
  const std::string lastSound = gs().currentSound;
  const HintResult r = hint();
  EXPECT_EQ(r.kind, HintResult::Kind::NoWin);
  EXPECT_EQ(rec.sound.played.size(), sounds) << "no effect for a hint with no win";
  EXPECT_EQ(gs().currentSound, lastSound);
  EXPECT_EQ(gs().score, score);
  EXPECT_EQ(gs().stonesLeft, stones);
  EXPECT_FALSE(selected());
  // Back one jump and into the dead end again: told again.
  clickOn(cross() ? "back1" : "back2");
  tick();
  EXPECT_FALSE(watch.check(images()));
  jump(path.back().from, path.back().to);
  tick();
  EXPECT_TRUE(watch.check(images()));
}

TEST_P(Hints, AHintUnderAPanelClicksNothing) {
  c("help").show();
  const auto sounds = rec.sound.played.size();
  const HintResult r = hint();
  // Help covers the board: the peg cannot be reached by a click.
  EXPECT_EQ(r.kind, HintResult::Kind::Covered);
  EXPECT_FALSE(selected());
  EXPECT_EQ(rec.sound.played.size(), sounds);
}

INSTANTIATE_TEST_SUITE_P(Boards, Hints,
                         ::testing::Values(&testing_support::kCrossBoard,
                                           &testing_support::kTriangleBoard),
                         [](const auto& info) {
                           return std::string(info.param->pegPrefix) == "small" ? "Cross"
                                                                                : "Triangle";
                         });

using Position = testing_support::WindowTest;

TEST_F(Position, IsReadFromTheShownPegsOfTheActiveBoard) {
  const game::BoardImages images(form());
  auto pegOn = [&](Board b, int hole) {
    const ui::Image* peg = game::pegOn(images, b, hole);
    return peg ? peg->name() : std::string();
  };
  clickOn("Cross");
  tick();
  EXPECT_EQ(game::readPosition(images),
            (game::BoardPosition{Board::Cross, game::startPegs(Board::Cross)}));
  EXPECT_EQ(pegOn(Board::Cross, 18), "small17");
  EXPECT_EQ(pegOn(Board::Cross, 17), "");
  // A peg off its hole by one pixel stands on no hole; a hidden one neither.
  c("small1").setLeft(c("small1").left() + 1);
  c("small2").hide();
  EXPECT_EQ(game::readPosition(images).pegs,
            game::startPegs(Board::Cross) & ~game::holeBit(1) & ~game::holeBit(2));
  clickOn("Image16");  // the Triangle word: the Triangle is active
  tick();
  EXPECT_EQ(game::readPosition(images),
            (game::BoardPosition{Board::Triangle, game::startPegs(Board::Triangle)}));
  EXPECT_EQ(pegOn(Board::Triangle, 6), "smallb5");
}

}  // namespace
