// Dragging a peg onto a hole on the real main window, from SDL mouse events
// in device pixels at factors 1, 2 and 3: a drop leaves the game exactly as
// the peg's click and the hole's click would, over legal and illegal
// targets on both boards; every other release is what the press and the
// release alone make of it. The dragged picture follows the pointer.
#include "platform/window/control_drag.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../unit/board_fixture.h"
#include "app/main_window.h"
#include "null_services.h"

namespace {

using testing_support::BoardKind;
using testing_support::kCrossBoard;
using testing_support::kTriangleBoard;
using testing_support::Look;

// One game on one board, with its own recording services.
class Game {
 public:
  explicit Game(const BoardKind& kind)
      : kind_(kind), win_(std::make_unique<app::MainWindow>(rec.services(), "tiberlund")) {
    win_->create();
    clickOn(kind.startIcon);
    tick();
  }
  ui::Form& form() { return win_->form(); }
  // A tick of every enabled timer: the clock moves on by a second each time.
  void tick() { form().runTimers(clock_ += 1000); }
  ui::Control& c(const std::string& name) { return form().get<ui::Control>(name); }
  std::string hole(int n) const { return kind_.holePrefix + std::to_string(n); }
  // The centre of a control's box moved by `by`, in window pixels.
  SDL_Point at(const std::string& name, SDL_Point by = {0, 0}) {
    const ui::Control& ctl = c(name);
    return {ctl.windowLeft() + ctl.width() / 2 + by.x, ctl.windowTop() + ctl.height() / 2 + by.y};
  }
  void clickOn(const std::string& name) {
    const SDL_Point p = at(name);
    form().click(p.x, p.y);
  }
  // A player's jumps by two clicks, the monitor ticking between them.
  void jumps(const std::vector<std::pair<int, int>>& moves) {
    for (auto [from, to] : moves) {
      clickOn(hole(from));
      tick();
      clickOn(hole(to));
      tick();
    }
  }

  // What the game shows and holds: both boards' pegs and marks, the state,
  // the counters, the sounds asked for and the errors shown.
  struct State {
    std::vector<Look> images;
    core::GameState gs;
    std::string score, stones;
    std::vector<std::string> sounds;
    std::size_t errors;
  };
  State state() {
    State s;
    for (const BoardKind* b : {&kCrossBoard, &kTriangleBoard})
      for (int n = 1; n <= b->pegs; ++n) {
        const ui::Control& p = c(b->pegPrefix + std::to_string(n));
        s.images.push_back({p.left(), p.top(), p.visible()});
      }
    for (const char* mark : {"bily", "bily2"})
      s.images.push_back({c(mark).left(), c(mark).top(), c(mark).visible()});
    s.gs = win_->state();
    s.score = form().get<ui::Label>("skore").caption();
    s.stones = form().get<ui::Label>("kameny").caption();
    s.sounds = rec.sound.played;
    s.errors = rec.errors.shown.size();
    return s;
  }

  testing_support::RecordingServices rec;

 private:
  const BoardKind& kind_;
  std::unique_ptr<app::MainWindow> win_;
  std::int64_t clock_ = 0;
};

auto fields(const core::GameState& s) {
  return std::tie(s.crossSelectedPeg, s.crossScanIndex, s.triangleSelectedPeg, s.triangleScanIndex,
                  s.crossSelected, s.crossScanDone, s.triangleSelected, s.triangleScanDone,
                  s.undoAvailable, s.crossDirection, s.triangleDirection, s.score, s.stonesLeft,
                  s.undoMovedTop, s.undoMovedLeft, s.undoRemovedTop, s.undoRemovedLeft,
                  s.undoMovedName, s.undoRemovedName, s.currentSound);
}

void expectSame(Game::State a, Game::State b) {
  EXPECT_EQ(a.images, b.images);
  EXPECT_EQ(fields(a.gs), fields(b.gs));
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.stones, b.stones);
  EXPECT_EQ(a.sounds, b.sounds);
  EXPECT_EQ(a.errors, b.errors);
}

SDL_MouseMotionEvent motion(SDL_Point device, Uint32 state = SDL_BUTTON_LMASK) {
  SDL_MouseMotionEvent m{};
  m.type = SDL_MOUSEMOTION;
  m.state = state;
  m.x = device.x;
  m.y = device.y;
  return m;
}

struct DragCase {
  const char* what;
  const BoardKind* board;
  std::vector<std::pair<int, int>> before;  // jumps that arrange the board
  std::vector<std::string> clicked;         // then clicks on these controls
  std::string from;                         // pressed at its centre moved by `grab`
  SDL_Point grab;
  std::string to;  // released at its centre moved by `drop` ("": at `drop` itself)
  SDL_Point drop;
  bool drops;           // the drag is the two clicks; else the press and release alone
  SDL_Point via{0, 0};  // a place on the way, from the press; none at 0, 0
  bool chosen = false;  // the press is on the chosen peg's mark: a drop is the hole's click alone
};

// Window pixels from a to b, in `steps` even steps after a.
std::vector<SDL_Point> line(SDL_Point a, SDL_Point b, int steps) {
  std::vector<SDL_Point> out;
  for (int i = 1; i <= steps; ++i)
    out.push_back({a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps});
  return out;
}

TEST(ControlDrag, ADropIsThePegsClickAndTheHolesAtEachFactor) {
  testing_support::TempWorkDir work;
  work.write("data/score.dat", "0\r\n0\r\n");
  const BoardKind* cross = &kCrossBoard;
  const BoardKind* tri = &kTriangleBoard;
  // clang-format off
  const DragCase cases[] = {
      {"Cross: a jump right", cross, {}, {}, "button15", {0, 0}, "button17", {0, 0}, true},
      {"Cross: a jump up, the peg held by its corner", cross, {}, {}, "button29", {-20, 19},
       "button17", {18, -21}, true},
      {"Cross: small1 down with nothing between sounds wrong", cross, {{15, 17}, {4, 16}}, {},
       "button1", {5, 5}, "button9", {0, 0}, true},
      {"Cross: small6 jumps up in silence", cross, {{19, 17}, {6, 18}, {9, 11}}, {}, "button18",
       {0, 0}, "button6", {0, 0}, true},
      {"Cross: a hole one place away", cross, {}, {}, "button16", {0, 0}, "button17", {0, 0}, true},
      {"Cross: a hole on a diagonal", cross, {}, {}, "button9", {0, 0}, "button17", {0, 0}, true},
      {"Cross: no peg between", cross, {{5, 17}}, {}, "button2", {0, 0}, "button10", {0, 0}, true},
      {"Cross: with another peg chosen the drop only ends the choice", cross, {}, {"small5"},
       "button15", {0, 0}, "button17", {0, 0}, true},
      {"Cross: a release on another peg", cross, {}, {}, "button15", {0, 0}, "button16", {0, 0},
       false},
      {"Cross: a release on the skin", cross, {}, {}, "button15", {0, 0}, "", {20, 420}, false},
      {"Cross: a release left of the window", cross, {}, {}, "button15", {0, 0}, "", {-3, 238},
       false},
      {"Cross: a drag that comes back is a click", cross, {}, {}, "button15", {0, 0}, "button15",
       {2, 0}, false, {60, 40}},
      {"Cross: a shaky click stays a click", cross, {}, {}, "button15", {0, 0}, "button15",
       {3, -3}, false},
      {"Triangle: a jump up and right", tri, {}, {}, "buttonb12", {0, 0}, "buttonb5", {0, 0}, true},
      {"Triangle: a jump up and left", tri, {}, {}, "buttonb14", {-21, -21}, "buttonb5", {21, 21},
       true},
      {"Triangle: a hole one step away", tri, {}, {}, "buttonb8", {0, 0}, "buttonb5", {0, 0}, true},
      {"Triangle: a hole at no jump's distance", tri, {}, {}, "buttonb15", {0, 0}, "buttonb5",
       {0, 0}, true},
      {"Triangle: no peg between", tri, {{12, 5}}, {}, "buttonb5", {0, 0}, "buttonb12", {0, 0},
       true},
      {"Triangle: a release on another peg", tri, {}, {}, "buttonb12", {0, 0}, "buttonb13",
       {0, 0}, false},
      {"Cross: the chosen peg carried by its mark jumps", cross, {}, {"small15"}, "button15",
       {0, 0}, "button17", {0, 0}, true, {0, 0}, true},
      {"Cross: the chosen peg carried to no jump's hole drops the choice", cross, {{15, 17}},
       {"small14"}, "button14", {0, 0}, "button16", {0, 0}, true, {0, 0}, true},
      {"Cross: the mark released on the skin", cross, {}, {"small15"}, "button15", {0, 0}, "",
       {20, 420}, false, {0, 0}, true},
      {"Triangle: the chosen peg carried by its mark jumps", tri, {}, {"smallb11"}, "buttonb12",
       {0, 0}, "buttonb5", {0, 0}, true, {0, 0}, true},
  };
  // clang-format on
  for (int k : {1, 2, 3})
    for (const DragCase& tc : cases) {
      SCOPED_TRACE(std::string(tc.what) + " at " + std::to_string(k) + "x");
      // The press on the last device pixel of its window pixel, the release
      // on the first: the same window pixels.
      auto device = [k](SDL_Point w, int within) {
        return SDL_Point{w.x * k + within, w.y * k + within};
      };
      Game byClicks(*tc.board), byDrag(*tc.board);
      for (Game* g : {&byClicks, &byDrag}) {
        g->jumps(tc.before);
        for (const std::string& name : tc.clicked) {
          g->clickOn(name);
          g->tick();
        }
      }
      const SDL_Point press = byDrag.at(tc.from, tc.grab);
      const SDL_Point release = tc.to.empty() ? tc.drop : byDrag.at(tc.to, tc.drop);

      if (tc.drops && tc.chosen) {
        byClicks.form().click(release.x, release.y);
      } else if (tc.drops) {
        byClicks.form().click(press.x, press.y);
        byClicks.tick();
        byClicks.form().click(release.x, release.y);
      } else {
        byClicks.form().mouseDown(press.x, press.y);
        byClicks.form().mouseUp(release.x, release.y);
      }
      byClicks.tick();

      platform::ControlDrag drag(byDrag.form(), k);
      const ui::Control* peg = byDrag.form().hitTest(press.x, press.y);
      ASSERT_TRUE(peg && peg->draggable()) << "no peg at the press";
      EXPECT_EQ(peg->clicksOnDrop(), !tc.chosen) << "the chosen peg's mark only carries";
      const SDL_Point pegAt{peg->windowLeft(), peg->windowTop()};
      EXPECT_FALSE(drag.press(device(press, k - 1), ui::MouseButton::Left));
      std::vector<SDL_Point> path;
      if (tc.via.x || tc.via.y) {
        const SDL_Point via{press.x + tc.via.x, press.y + tc.via.y};
        path = line(press, via, 5);
        for (SDL_Point p : line(via, release, 5)) path.push_back(p);
      } else {
        path = line(press, release, 8);
      }
      bool shown = false;
      for (SDL_Point p : path) {
        drag.motion(motion(device(p, k / 2)));
        byDrag.tick();
        if (auto pic = drag.picture()) {
          shown = true;
          // The peg's picture stays under the pointer where it was taken;
          // the peg itself does not move.
          EXPECT_EQ(pic->control, peg);
          EXPECT_EQ(pic->left - p.x, pegAt.x - press.x);
          EXPECT_EQ(pic->top - p.y, pegAt.y - press.y);
          EXPECT_EQ(peg->windowLeft(), pegAt.x);
        }
      }
      const bool far = std::abs(release.x - press.x) >= 4 || std::abs(release.y - press.y) >= 4 ||
                       tc.via.x || tc.via.y;
      EXPECT_EQ(shown, far) << "the picture shows only once the pointer has moved 4 pixels";
      EXPECT_EQ(drag.release(device(release, 0), ui::MouseButton::Left), shown);
      EXPECT_FALSE(drag.picture());
      byDrag.tick();

      expectSame(byDrag.state(), byClicks.state());
    }
}

TEST(ControlDrag, AMotionWithoutTheButtonEndsADragWhoseReleaseNeverCame) {
  testing_support::TempWorkDir work;
  work.write("data/score.dat", "0\r\n0\r\n");
  Game game(kCrossBoard);
  const Game::State before = game.state();
  platform::ControlDrag drag(game.form(), 2);
  const SDL_Point peg = game.at("button15"), hole = game.at("button17");
  drag.press({peg.x * 2, peg.y * 2}, ui::MouseButton::Left);
  EXPECT_TRUE(drag.motion(motion({(peg.x + 30) * 2, peg.y * 2})));
  ASSERT_TRUE(drag.picture());
  // A right press and release (on the skin) on the way leave the drag as it is.
  drag.press({40, 840}, ui::MouseButton::Right);
  drag.release({40, 840}, ui::MouseButton::Right);
  EXPECT_TRUE(drag.picture());
  // The release went to an error box: the next motion has no button.
  EXPECT_TRUE(drag.motion(motion({hole.x * 2, hole.y * 2}, 0)));
  EXPECT_FALSE(drag.picture());
  EXPECT_FALSE(drag.motion(motion({hole.x * 2 + 2, hole.y * 2}, SDL_BUTTON_LMASK)));
  drag.release({hole.x * 2, hole.y * 2}, ui::MouseButton::Left);
  game.tick();
  expectSame(game.state(), before);
}

}  // namespace
