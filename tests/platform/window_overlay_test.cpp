// The overlay over the game window: a ring asks for a redraw only when a ring
// that shows comes, goes or moves, and a note shows for its time from the
// first frame after it was asked for (a held one until the next).
#include "platform/draw/window_overlay.h"

#include <gtest/gtest.h>

#include "platform/draw/window_note.h"
#include "ui/form.h"

namespace {

class Overlay : public ::testing::Test {
 protected:
  Overlay() : form("f", 300, 200) {
    board = &form.add<ui::Panel>(nullptr, "board", 0, 0, 200, 200);
    a = &form.add<ui::Image>(board, "a", 10, 10, 40, 40);
    b = &form.add<ui::Image>(board, "b", 60, 10, 40, 40);
    c = &form.add<ui::Image>(board, "c", 110, 10, 40, 40);
    lid = &form.add<ui::Panel>(nullptr, "lid", 55, 0, 100, 60);  // over b and c
  }
  static ui::Overlay::Ring around(const ui::Control* anchor) {
    return {anchor, anchor->windowLeft() + 1, anchor->windowTop() + 1, 38, 38};
  }
  // Sets the ring; whether that asked for a redraw.
  bool redrawsFor(const ui::Overlay::Ring& ring) {
    redraws = 0;
    overlay.setRing(ring);
    return redraws > 0;
  }

  ui::Form form;
  ui::Panel* board;
  ui::Image *a, *b, *c;
  ui::Panel* lid;
  int redraws = 0;
  platform::WindowOverlay overlay{[this] { ++redraws; }};
};

TEST_F(Overlay, ARingRedrawsWhenOneThatShowsComesGoesOrMoves) {
  EXPECT_TRUE(redrawsFor(around(a)));
  EXPECT_FALSE(redrawsFor(around(a))) << "the same ring again";
  EXPECT_TRUE(redrawsFor(around(b))) << "from a ring that shows to one under the lid";
  EXPECT_FALSE(redrawsFor(around(c))) << "under the lid before and after";
  EXPECT_FALSE(redrawsFor({})) << "cleared under the lid";
  EXPECT_FALSE(redrawsFor(around(c)));
  lid->hide();
  EXPECT_TRUE(redrawsFor(around(b)));
  EXPECT_TRUE(redrawsFor({}));
  EXPECT_EQ(overlay.ring(), ui::Overlay::Ring{});
  board->hide();
  EXPECT_FALSE(redrawsFor(around(a))) << "on a hidden board";
  EXPECT_EQ(overlay.ring().anchor, a);
}

TEST_F(Overlay, ANoteShowsForItsTimeFromTheFirstUpdateAfterItWasShown) {
  EXPECT_FALSE(overlay.updateNote(0));
  EXPECT_EQ(overlay.noteEnd(), -1);
  overlay.showNote("first");
  overlay.showNote("second");  // replaces the first before it showed
  ASSERT_TRUE(overlay.updateNote(1000));
  EXPECT_EQ(overlay.note(), "second");
  EXPECT_EQ(overlay.noteEnd(), 1000 + platform::kNoteMs);
  EXPECT_FALSE(overlay.updateNote(1000 + platform::kNoteMs - 1));
  // A new note while one shows: its own time from now.
  overlay.showNote("third");
  ASSERT_TRUE(overlay.updateNote(2000));
  EXPECT_EQ(overlay.note(), "third");
  EXPECT_FALSE(overlay.updateNote(2000 + platform::kNoteMs - 1));
  ASSERT_TRUE(overlay.updateNote(2000 + platform::kNoteMs));
  EXPECT_EQ(overlay.note(), "");
  EXPECT_EQ(overlay.noteEnd(), -1);
  EXPECT_FALSE(overlay.updateNote(99999));
  // The same text again is a new note; an empty one takes the note away.
  overlay.showNote("third");
  EXPECT_TRUE(overlay.updateNote(10000));
  overlay.showNote("");
  EXPECT_TRUE(overlay.updateNote(10001));
  EXPECT_EQ(overlay.note(), "");
  EXPECT_EQ(overlay.noteEnd(), -1);
}

TEST_F(Overlay, AHeldNoteShowsUntilTheNextOneReplacesIt) {
  overlay.holdNote("Sending");
  ASSERT_TRUE(overlay.updateNote(1000));
  EXPECT_EQ(overlay.note(), "Sending");
  EXPECT_EQ(overlay.noteEnd(), -1);
  EXPECT_FALSE(overlay.updateNote(1000 + 10 * platform::kNoteMs));
  EXPECT_EQ(overlay.note(), "Sending");
  overlay.showNote("Scores sent");  // this one for its time again
  ASSERT_TRUE(overlay.updateNote(50000));
  EXPECT_EQ(overlay.note(), "Scores sent");
  EXPECT_EQ(overlay.noteEnd(), 50000 + platform::kNoteMs);
}

}  // namespace
