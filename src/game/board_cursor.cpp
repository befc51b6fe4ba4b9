/*
 * Moves a hole number over the board and puts a ring on the control it names. Steps are worked out
 * from where the holes lie, not from a table of neighbours, so the places are read from the
 * controls again for a step. The number in hole_ means something only together with board_, which
 * is why step() places the cursor anew when another board has become active.
 */
#include "game/board_cursor.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace game {

namespace {

const char* holePrefix(Board b) { return b == Board::Triangle ? "buttonb" : "button"; }
int holeCount(Board b) { return b == Board::Triangle ? kTriangleHoles : kCrossHoles; }

// The nearest hole along the line through `from` (same top for Left and
// Right, same left for Up and Down), in the step's direction.
int alongLine(const std::vector<Place>& holes, int from, Step step) {
  const Place& f = holes[from - 1];
  const bool horizontal = step == Step::Left || step == Step::Right;
  const int sign = step == Step::Left || step == Step::Up ? -1 : 1;
  int best = from, bestDistance = 0;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    const Place& h = holes[i];
    if (horizontal ? h.top != f.top : h.left != f.left) continue;
    // The sign makes d positive for holes on the step's side: going Left from 88, a hole at 40
    // gives 48.
    int d = sign * (horizontal ? h.left - f.left : h.top - f.top);
    // While best is still `from`, nothing has been found, since d > 0 keeps `from` itself out.
    if (d > 0 && (best == from || d < bestDistance)) {
      best = static_cast<int>(i) + 1;
      bestDistance = d;
    }
  }
  return best;
}

// The nearest hole of the next row up or down.
int nextRow(const std::vector<Place>& holes, int from, Step step) {
  const Place& f = holes[from - 1];
  const int sign = step == Step::Up ? -1 : 1;
  int rowTop = 0;
  bool found = false;
  // The first pass finds the top of the nearest row, the second the nearest hole within it.
  for (const Place& h : holes) {
    int d = sign * (h.top - f.top);
    if (d > 0 && (!found || d < sign * (rowTop - f.top))) {
      rowTop = h.top;
      found = true;
    }
  }
  if (!found) return from;
  int best = from, bestDx = 0;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    const Place& h = holes[i];
    if (h.top != rowTop) continue;
    // On the Triangle, hole 5 at left 158 lies 30 from both 2 and 3; Up takes 3, and Down from 3
    // comes back to 5.
    int dx = std::abs(h.left - f.left);
    // Of two as near: going down the left one, going up the right one.
    bool better = best == from || dx < bestDx ||
                  (dx == bestDx && (step == Step::Down ? h.left < holes[best - 1].left
                                                       : h.left > holes[best - 1].left));
    if (better) {
      best = static_cast<int>(i) + 1;
      bestDx = dx;
    }
  }
  return best;
}

}  // namespace

int nextHole(Board board, const std::vector<Place>& holes, int from, Step step) {
  // Guards the holes[from - 1] of both helpers; a number off the board comes back unchanged.
  if (from < 1 || from > static_cast<int>(holes.size())) return from;
  if (board == Board::Triangle && (step == Step::Up || step == Step::Down))
    return nextRow(holes, from, step);
  return alongLine(holes, from, step);
}

int centreHole(const std::vector<Place>& holes) {
  if (holes.empty()) return 0;
  int left = holes[0].left, right = left, top = holes[0].top, bottom = top;
  for (const Place& h : holes) {
    left = std::min(left, h.left);
    right = std::max(right, h.left);
    top = std::min(top, h.top);
    bottom = std::max(bottom, h.top);
  }
  // Twice the centre, to stay in whole numbers.
  const long cx = left + right, cy = top + bottom;
  int best = 1;
  long bestDistance = -1;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    // On the Cross cx is 40 + 328 = 368, so hole 17 at left 184 gives dx = 0.
    long dx = 2L * holes[i].left - cx, dy = 2L * holes[i].top - cy;
    long d = dx * dx + dy * dy;
    if (bestDistance < 0 || d < bestDistance) {
      best = static_cast<int>(i) + 1;
      bestDistance = d;
    }
  }
  return best;
}

std::vector<Place> BoardCursor::holes(Board b) const {
  std::vector<Place> places;
  for (int n = 1; n <= holeCount(b); ++n) {
    const ui::Control& h = ctx_.control(holePrefix(b) + std::to_string(n));
    places.push_back({h.left(), h.top()});
  }
  return places;
}

const ui::Control& BoardCursor::holeControl() const {
  return ctx_.control(holePrefix(board_) + std::to_string(hole_ > 0 ? hole_ : 1));
}

void BoardCursor::moveTo(int n) {
  board_ = activeBoard();
  // A number out of range, 0 included, means the centre hole.
  hole_ = n >= 1 && n <= holeCount(board_) ? n : centreHole(holes(board_));
  shown_ = true;
  showRing();
}

void BoardCursor::step(Step s) {
  if (!shown_ || board_ != activeBoard() || hole_ == 0) {
    // This key press only brings the cursor back and takes no step; 0 asks for the centre of a
    // board that has just become active.
    moveTo(board_ == activeBoard() ? hole_ : 0);
    return;
  }
  int next = nextHole(board_, holes(board_), hole_, s);
  if (next == hole_) return;  // an edge: nothing changes, nothing to draw
  hole_ = next;
  showRing();
}

void BoardCursor::hide() {
  shown_ = false;
  ui::Overlay* overlay = ctx_.services().overlay;
  // The ring may be on some other control by now, and then it has to stay. Testing hole_ first
  // matters because holeControl() falls back to hole 1.
  if (overlay && hole_ > 0 && overlay->ring().anchor == &holeControl()) overlay->clearRing();
}

void BoardCursor::showRing() {
  ui::Overlay* overlay = ctx_.services().overlay;
  if (!overlay) return;
  const ui::Control& h = holeControl();
  // One pixel in on each side, hence 2 less in width and height.
  overlay->setRing({&h, h.windowLeft() + 1, h.windowTop() + 1, h.width() - 2, h.height() - 2});
}

}  // namespace game
