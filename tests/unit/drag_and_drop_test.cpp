// Dragging a control onto another on a small form: what a drop clicks and
// where, and the drags that end in no drop.
#include "ui/drag_and_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "null_services.h"
#include "ui/form.h"

namespace {

class DragTest : public ::testing::Test {
 protected:
  DragTest() : form("Form1", 200, 100), drag(form) {
    form.setServices(rec.services());
    // A piece at 10..29 and a target at 32..51; a control that cannot be
    // dragged at 110..129; a panel, hidden, that can come over the piece.
    piece = &add("piece", 10);
    piece->setDraggable(true);
    add("target", 32).setDropTarget(true);
    add("fixed", 110);
    cover = &form.add<ui::Panel>(nullptr, "cover", 0, 0, 30, 40);
    cover->hide();
    form.onPointerPress = [this] { log.push_back("press"); };
  }
  ui::Image& add(const std::string& name, int left) {
    auto& i = form.add<ui::Image>(nullptr, name, left, 10, 20, 20);
    i.onClick = [this, name] { log.push_back(name); };
    return i;
  }
  // A press at x, y, the pointer moved to each point in turn.
  void carry(int x, int y, const std::vector<std::pair<int, int>>& path) {
    drag.mouseDown(x, y);
    for (auto [px, py] : path) drag.mouseMove(px, py);
  }
  using Log = std::vector<std::string>;

  testing_support::RecordingServices rec;
  ui::Form form;
  ui::DragAndDrop drag;
  ui::Image* piece;
  ui::Panel* cover;
  Log log;
};

TEST_F(DragTest, ADropIsTheClickAtThePressThenAPressAndClickAtTheRelease) {
  carry(15, 20, {{17, 21}, {18, 18}});
  EXPECT_FALSE(drag.picture()) << "3 pixels are no drag yet";
  drag.mouseMove(19, 20);
  ASSERT_TRUE(drag.picture()) << "4 pixels are";
  EXPECT_EQ(*drag.picture(), (ui::DragAndDrop::Picture{piece, 14, 10}));
  drag.mouseMove(46, 27);
  EXPECT_EQ(*drag.picture(), (ui::DragAndDrop::Picture{piece, 41, 17}));
  EXPECT_EQ(piece->left(), 10) << "the piece itself stays";
  EXPECT_EQ(log, (Log{"press"}));
  drag.mouseUp(46, 27);
  EXPECT_EQ(log, (Log{"press", "piece", "press", "target"}));
  EXPECT_FALSE(drag.picture());
}

TEST_F(DragTest, WithoutADragOrADropTargetTheReleaseIsTheFormsOwn) {
  struct Case {
    const char* what;
    int x, y;                               // the press
    std::vector<std::pair<int, int>> path;  // the last point is the release
    Log clicks;                             // after the press
  };
  const Case cases[] = {
      {"a shaky click", 15, 20, {{18, 23}, {12, 17}}, {"piece"}},
      // The target's edge lies 3 pixels from the piece's.
      {"3 pixels onto a target moved", 29, 20, {{31, 20}, {32, 20}}, {}},
      {"a drop on a control that takes none", 15, 20, {{60, 20}, {115, 20}}, {}},
      {"a drop on the window", 15, 20, {{60, 20}, {60, 80}}, {}},
      {"a drag that comes back", 15, 20, {{60, 20}, {16, 21}}, {"piece"}},
      {"a control that cannot be dragged", 115, 20, {{90, 20}, {45, 20}}, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    log.clear();
    carry(tc.x, tc.y, tc.path);
    drag.mouseUp(tc.path.back().first, tc.path.back().second);
    Log want{"press"};
    want.insert(want.end(), tc.clicks.begin(), tc.clicks.end());
    EXPECT_EQ(log, want);
  }
}

TEST_F(DragTest, APieceThatGoesOrIsCoveredDuringTheDragIsNotDropped) {
  // Hidden: its picture goes too, and the release clicks nothing.
  carry(15, 20, {{40, 20}});
  ASSERT_TRUE(drag.picture());
  piece->hide();
  EXPECT_FALSE(drag.picture());
  drag.mouseUp(45, 20);
  piece->show();
  // Covered at the press point: the press's click would not reach it.
  carry(15, 20, {{40, 20}});
  cover->show();
  drag.mouseUp(45, 20);
  EXPECT_EQ(log, (Log{"press", "press"}));
  // Forgotten (the release went elsewhere): no picture, no drop.
  cover->hide();
  carry(15, 20, {{40, 20}});
  drag.cancel();
  EXPECT_FALSE(drag.picture());
  drag.mouseUp(45, 20);
  EXPECT_EQ(log, (Log{"press", "press", "press"}));
}

}  // namespace
