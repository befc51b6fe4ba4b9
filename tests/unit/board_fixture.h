#pragma once
// A game on one board of the headless main window, played through clicks on
// its holes and pegs.
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/solver.h"
#include "window_fixture.h"

namespace testing_support {

struct BoardKind {
  const char* pegPrefix;
  const char* holePrefix;
  int pegs;
  const char* startIcon;  // on the welcome panel
  const char* word;       // the board's word above the board, which restarts it
};
inline constexpr BoardKind kCrossBoard{"small", "button", 32, "Cross", "Image17"};
inline constexpr BoardKind kTriangleBoard{"smallb", "buttonb", 14, "Triangle", "Image16"};

// Won games, as (from hole, to hole) pairs: 31 jumps on the Cross, 13 on
// the Triangle, each leaving one peg.
inline const std::vector<std::pair<int, int>> kCrossSolution = {
    {5, 17},  {8, 10},  {1, 9},   {3, 1},   {10, 8},  {7, 9},   {11, 3},  {13, 11},
    {16, 4},  {1, 9},   {14, 16}, {16, 4},  {18, 6},  {3, 11},  {20, 18}, {18, 6},
    {28, 16}, {21, 23}, {23, 9},  {4, 16},  {16, 18}, {25, 11}, {6, 18},  {27, 25},
    {24, 26}, {33, 25}, {18, 30}, {31, 33}, {33, 25}, {26, 24}, {24, 32},
};
inline const std::vector<std::pair<int, int>> kTriangleSolution = {
    {12, 5}, {10, 8},  {2, 9},  {3, 10}, {7, 2},   {1, 4},   {14, 12},
    {4, 13}, {12, 14}, {15, 6}, {6, 13}, {14, 12}, {11, 13},
};

// Jumps (by hole numbers) from the start of the board to the first position
// met, breadth first, that has more than one peg and no jump.
inline std::vector<game::SolverJump> pathToDeadEnd(game::Board b) {
  std::map<game::HoleMask, std::vector<game::SolverJump>> seen{{game::startPegs(b), {}}};
  std::deque<game::HoleMask> todo{game::startPegs(b)};
  while (!todo.empty()) {
    const game::HoleMask p = todo.front();
    todo.pop_front();
    bool any = false;
    for (const auto& j : game::boardJumps(b)) {
      if (!(p & game::holeBit(j.from)) || !(p & game::holeBit(j.over)) || (p & game::holeBit(j.to)))
        continue;
      any = true;
      const game::HoleMask q = game::afterJump(p, j);
      if (seen.count(q)) continue;
      seen[q] = seen[p];
      seen[q].push_back(j);
      todo.push_back(q);
    }
    if (!any) return seen[p];
  }
  return {};
}

struct Look {
  int left, top;
  bool visible;
  bool operator==(const Look&) const = default;
};

// A click that jumps nothing, after the board has been arranged.
struct MissCase {
  const char* what;
  std::vector<std::pair<int, int>> before;  // jumps that arrange the board
  std::vector<std::string> clicks;          // the last one is the miss
  bool selected;                            // afterwards
  int selectedPeg;
  int direction;
  int scanIndex;
  bool scanDone;
};

class BoardGame : public WindowTest {
 protected:
  explicit BoardGame(const BoardKind& kind) : kind_(kind) {}

  void SetUp() override {
    WindowTest::SetUp();
    clickOn(kind_.startIcon);
    tick();
  }
  std::string pegName(int n) const { return kind_.pegPrefix + std::to_string(n); }
  std::string holeName(int n) const { return kind_.holePrefix + std::to_string(n); }
  // A new game through the board's word above the board.
  void restart() {
    ASSERT_EQ(hitName(c(kind_.word).windowLeft() + 5, c(kind_.word).windowTop() + 5), kind_.word);
    clickOn(kind_.word);
    tick();
  }
  // Chooses the peg on hole `from` and clicks hole `to`, with a tick of the
  // monitor between, as a player's two clicks would have.
  void jump(int from, int to) {
    clickOn(holeName(from));
    tick();
    clickOn(holeName(to));
  }
  void jumps(const std::vector<std::pair<int, int>>& moves) {
    for (auto [from, to] : moves) {
      jump(from, to);
      tick();
    }
  }
  std::vector<Look> pegs() {
    std::vector<Look> all;
    for (int n = 1; n <= kind_.pegs; ++n) {
      ui::Control& p = c(pegName(n));
      all.push_back({p.left(), p.top(), p.visible()});
    }
    return all;
  }
  // What a click that jumps nothing must leave as it was.
  struct Snapshot {
    std::vector<Look> pegs;
    int score, stonesLeft;
    std::size_t sounds;
  };
  // Makes the case's jumps and every click of it but the last, with ticks.
  Snapshot arrange(const MissCase& tc) {
    jumps(tc.before);
    for (std::size_t i = 0; i + 1 < tc.clicks.size(); ++i) {
      clickOn(tc.clicks[i]);
      tick();
    }
    return {pegs(), gs().score, gs().stonesLeft, rec.sound.played.size()};
  }
  void expectUnchanged(const Snapshot& before) {
    EXPECT_EQ(pegs(), before.pegs);
    EXPECT_EQ(gs().score, before.score);
    EXPECT_EQ(gs().stonesLeft, before.stonesLeft);
    EXPECT_EQ(rec.sound.played.size(), before.sounds);
  }
  void expectParked(const std::string& name) {
    EXPECT_FALSE(c(name).visible()) << name;
    EXPECT_EQ(c(name).left(), 0) << name;
    EXPECT_EQ(c(name).top(), 0) << name;
  }
  void expectOn(const std::string& name, int holeNumber) {
    EXPECT_TRUE(c(name).visible()) << name;
    EXPECT_EQ(c(name).left(), c(holeName(holeNumber)).left()) << name;
    EXPECT_EQ(c(name).top(), c(holeName(holeNumber)).top()) << name;
  }

 private:
  const BoardKind& kind_;
};

}  // namespace testing_support
