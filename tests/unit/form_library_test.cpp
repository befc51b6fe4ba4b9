// The form library on its own: stacking, clicks, focus, editing, timers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "null_services.h"
#include "ui/form.h"

namespace {

class FormTest : public ::testing::Test {
 protected:
  FormTest() : form("Form1", 200, 100) {
    form.setServices(rec.services());
    panel = &form.add<ui::Panel>(nullptr, "panel", 100, 0, 100, 100);
    // An image created after the panel still lies below it.
    late = &form.add<ui::Image>(nullptr, "late", 90, 0, 50, 50);
    a = &form.add<ui::EditBox>(panel, "a", 0, 0, 80, 21);
    b = &form.add<ui::EditBox>(panel, "b", 0, 18, 80, 21);  // overlaps a
    check = &form.add<ui::CheckBox>(panel, "check", 0, 60, 13, 13);
  }
  testing_support::RecordingServices rec;
  ui::Form form;
  ui::Panel* panel;
  ui::Image* late;
  ui::EditBox *a, *b;
  ui::CheckBox* check;
};

TEST_F(FormTest, WindowedControlsLieAboveImagesAndLaterSiblingsAboveEarlier) {
  EXPECT_EQ(form.hitTest(95, 10)->name(), "late");
  EXPECT_EQ(form.hitTest(105, 10)->name(), "a");  // panel's child over the later image
  EXPECT_EQ(form.hitTest(105, 19)->name(), "b");  // the overlap goes to the later edit box
  EXPECT_EQ(form.hitTest(150, 90)->name(), "panel");
  panel->hide();
  EXPECT_EQ(form.hitTest(105, 10)->name(), "late");
  EXPECT_EQ(form.hitTest(150, 90)->name(), "Form1");
}

TEST_F(FormTest, ChildrenAreClippedToTheirParent) {
  auto& wide = form.add<ui::Image>(panel, "wide", 50, 50, 200, 200);
  (void)wide;
  EXPECT_EQ(form.hitTest(160, 60)->name(), "wide");
  EXPECT_EQ(form.hitTest(199, 99)->name(), "wide");
  // Beyond the panel's box the child takes nothing.
  ui::Form big("big", 400, 400);
  auto& p = big.add<ui::Panel>(nullptr, "p", 0, 0, 50, 50);
  big.add<ui::Image>(&p, "child", 10, 10, 100, 100);
  EXPECT_EQ(big.hitTest(60, 60)->name(), "big");
}

TEST_F(FormTest, AClickIsAPressAndAReleaseOverTheSameControl) {
  int clicks = 0;
  late->onClick = [&] { ++clicks; };
  form.mouseDown(95, 10);
  form.mouseUp(95, 12);
  EXPECT_EQ(clicks, 1);
  form.mouseDown(95, 10);
  form.mouseUp(150, 90);  // released elsewhere
  EXPECT_EQ(clicks, 1);
  form.mouseDown(95, 10, ui::MouseButton::Right);
  form.mouseUp(95, 10, ui::MouseButton::Right);
  EXPECT_EQ(clicks, 1);
  late->hide();
  form.click(95, 10);
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormTest, ARightClickIsAPressAndAReleaseOverTheSameControlAndNoLeftClick) {
  int clicks = 0;
  std::vector<std::pair<int, int>> right;
  late->onClick = [&] { ++clicks; };
  form.onRightClick = [&](int x, int y) { right.push_back({x, y}); };
  form.mouseDown(95, 10, ui::MouseButton::Right);
  form.mouseUp(97, 12, ui::MouseButton::Right);
  form.mouseDown(95, 10, ui::MouseButton::Right);
  form.mouseUp(150, 90, ui::MouseButton::Right);  // released over another control
  form.click(95, 10);                             // the left button
  form.mouseDown(95, 10, ui::MouseButton::Right);
  late->hide();  // the pressed control hides before the release
  late->show();
  form.mouseUp(95, 10, ui::MouseButton::Right);
  EXPECT_EQ(right, (std::vector<std::pair<int, int>>{{97, 12}}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormTest, AfterHandlerRunsAfterEveryHandlerAndTickAlsoOneThatFailed) {
  std::vector<std::string> order;
  form.afterHandler = [&] { order.push_back("after"); };
  late->onClick = [&] {
    order.push_back("click");
    throw ui::Error("broken");
  };
  auto& t = form.addTimer("t", 1);
  t.onTimer = [&] { order.push_back("tick"); };
  t.setEnabled(true);
  form.click(95, 10);
  form.runTimers(5);
  form.runTimers(6);
  EXPECT_EQ(order, (std::vector<std::string>{"click", "after", "tick", "after", "tick", "after"}));
  EXPECT_EQ(rec.errors.shown.size(), 1u);
}

TEST_F(FormTest, TabOrderFollowsCreationAndSkipsHiddenControls) {
  form.focusNext();
  EXPECT_EQ(form.focused(), a);
  form.focusNext();
  EXPECT_EQ(form.focused(), b);
  form.focusNext();
  EXPECT_EQ(form.focused(), check);
  form.focusNext();
  EXPECT_EQ(form.focused(), a);
  form.focusNext(true);
  EXPECT_EQ(form.focused(), check);
  b->hide();
  form.setFocus(a);
  form.focusNext();
  EXPECT_EQ(form.focused(), check);
  panel->hide();  // hiding the parent takes the focus away
  EXPECT_EQ(form.focused(), nullptr);
}

TEST_F(FormTest, TheStopsAreWalkedWhereAClickReachesThemAndEnterClicksTheFocusedOne) {
  auto& left = form.add<ui::Image>(nullptr, "left", 0, 0, 40, 40);
  auto& other = form.add<ui::Image>(nullptr, "other", 40, 50, 40, 40);
  auto& stray = form.add<ui::Image>(nullptr, "stray", 0, 50, 30, 30);
  auto ringOf = [](const ui::Control& c) {
    return ui::Overlay::Ring{
        &c, c.windowLeft() - 3, c.windowTop() - 3, c.width() + 6, c.height() + 6, 6};
  };
  // `late` lies under the panel at its centre: no stop a key reaches.
  form.focusStops = [&] {
    return std::vector<ui::FocusStop>{
        {&left, ringOf(left)}, {late, ringOf(*late)}, {a, ringOf(*a)}, {&other, ringOf(other)}};
  };
  std::vector<std::string> clicks, keys;
  int presses = 0, changes = 0;
  for (ui::Control* c : {static_cast<ui::Control*>(&left), static_cast<ui::Control*>(&other)})
    c->onClick = [&clicks, c] { clicks.push_back(c->name()); };
  form.onKey = [&](const ui::KeyPress& k) { keys.push_back(k.repeat ? "held" : "Enter"); };
  form.onPointerPress = [&] { ++presses; };
  form.onFocusChange = [&] { ++changes; };

  std::vector<std::string> walk;
  for (int i = 0; i < 4; ++i) {
    form.key(ui::Key::Tab);
    walk.push_back(form.focused()->name());
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"left", "a", "other", "left"}));
  form.key(ui::Key::Tab, true);
  EXPECT_EQ(form.focused(), &other);
  EXPECT_TRUE(form.focusShown());
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(rec.overlay.ring(), ringOf(other));

  // Enter and Space click the focused control at its centre, as a key: no
  // mouse press is told of; a held key clicks nothing more and is the app's.
  form.key(ui::Key::Enter);
  form.key(ui::Key::Space);
  form.key(ui::KeyPress{ui::Key::Enter, 0, false, false, false, true});
  EXPECT_EQ(clicks, (std::vector<std::string>{"other", "other"}));
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(keys, std::vector<std::string>{"held"});

  // A mouse press hides the ring and keeps the focus; Enter then is the app's.
  form.click(10, 60);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(form.focused(), &other);
  EXPECT_FALSE(form.focusShown());
  EXPECT_EQ(rec.overlay.ring(), ui::Overlay::Ring{});
  form.key(ui::Key::Enter);
  EXPECT_EQ(keys, (std::vector<std::string>{"held", "Enter"}));
  EXPECT_EQ(clicks.size(), 2u);

  // Only stops and edit and check boxes take the focus; a focused stop that
  // hides takes its ring with it, not a ring someone else set since.
  form.setFocus(&stray);
  EXPECT_EQ(form.focused(), &other);
  form.showFocus(&left);
  EXPECT_EQ(rec.overlay.ring(), ringOf(left));
  left.hide();
  EXPECT_EQ(form.focused(), nullptr);
  EXPECT_EQ(rec.overlay.ring(), ui::Overlay::Ring{});
  left.show();
  form.showFocus(&left);
  rec.overlay.setRing(ringOf(stray));
  form.moveFocus(&left, false);
  EXPECT_EQ(rec.overlay.ring(), ringOf(stray));
}

TEST_F(FormTest, CheckBoxTogglesByClickAndSpace) {
  form.click(105, 65);
  EXPECT_TRUE(check->checked());
  EXPECT_EQ(form.focused(), check);
  form.key(ui::Key::Space);
  EXPECT_FALSE(check->checked());
}

TEST_F(FormTest, EditBoxEditsUtf8Text) {
  a->setText("");
  form.setFocus(a);
  form.textInput("váš");
  EXPECT_EQ(a->text(), "váš");
  form.key(ui::Key::Backspace);
  EXPECT_EQ(a->text(), "vá");
  form.key(ui::Key::Left);
  form.key(ui::Key::Left);
  form.textInput("e");
  EXPECT_EQ(a->text(), "evá");
  form.key(ui::Key::Delete);
  EXPECT_EQ(a->text(), "eá");
  form.key(ui::Key::End);
  form.textInput("x\r\n\x01y");  // control characters are dropped
  EXPECT_EQ(a->text(), "eáxy");
  form.key(ui::Key::Home);
  form.key(ui::Key::Right, true);
  form.key(ui::Key::Right, true);
  form.textInput("Z");
  EXPECT_EQ(a->text(), "Zxy");
  form.key(ui::Key::SelectAll);
  form.textInput("\xff\xfe ok");  // invalid bytes are dropped
  EXPECT_EQ(a->text(), " ok");
  // A focused edit box selects its text, so typing replaces it.
  form.setFocus(b);
  b->setText("přezdívka");
  form.setFocus(a);
  form.setFocus(b);
  form.textInput("pegfan");
  EXPECT_EQ(b->text(), "pegfan");
}

TEST_F(FormTest, AClickPutsTheCaretAtTheCharacterShownThereOnceTheTextIsEdited) {
  // 8 pixels a character; the box is 80 wide, so its text starts at x 105.
  form.setFocus(a);
  form.textInput("abcdefghij");
  form.setFocus(nullptr);
  form.click(100 + 5 + 8 * 4 + 1, 10);
  EXPECT_EQ(a->caret(), 4u);
  EXPECT_FALSE(a->hasSelection());
  // A focused box with more text than room shows its end: the same point
  // then lies over a later character.
  form.key(ui::Key::End);
  form.textInput("klmnopqrst");  // 160 px, caret at the end: scrolled by 89
  form.click(100 + 5 + 1, 10);
  EXPECT_EQ(a->caret(), 11u);
}

TEST_F(FormTest, AClickThatFocusesABoxWithItsInitialTextSelectsItAll) {
  a->setText("přezdívka");
  form.click(100 + 5 + 8 * 4 + 1, 10);
  EXPECT_EQ(form.focused(), a);
  EXPECT_EQ(a->selectedText(), "přezdívka");
  // A second click in the box it has already: the caret goes there.
  form.click(100 + 5 + 8 * 4 + 1, 10);
  EXPECT_EQ(a->caret(), std::string("přez").size());
  EXPECT_FALSE(a->hasSelection());
  EXPECT_FALSE(a->edited());
  form.textInput("x");
  EXPECT_TRUE(a->edited());
  a->setText("again");  // the program's text is an initial one again
  EXPECT_FALSE(a->edited());
}

ui::KeyPress ctrl(char letter) { return ui::KeyPress{ui::Key::Letter, letter, false, true}; }

TEST_F(FormTest, CtrlCXAndVCopyCutAndPasteThroughTheClipboard) {
  std::vector<ui::Key> others;
  form.onKey = [&](const ui::KeyPress& k) { others.push_back(k.key); };
  form.setFocus(a);
  form.textInput("peg fan");
  form.key(ui::Key::Home);
  form.key(ctrl('c'));  // nothing selected: the clipboard keeps its text
  EXPECT_TRUE(rec.clipboard.clipboardSets.empty());
  for (int i = 0; i < 3; ++i) form.key(ui::Key::Right, true);
  form.key(ctrl('c'));
  EXPECT_EQ(rec.clipboard.clipboard, "peg");
  EXPECT_EQ(a->text(), "peg fan");
  form.key(ctrl('x'));
  EXPECT_EQ(rec.clipboard.clipboardSets, (std::vector<std::string>{"peg", "peg"}));
  EXPECT_EQ(a->text(), " fan");
  form.key(ui::Key::End);
  form.key(ctrl('v'));
  EXPECT_EQ(a->text(), " fanpeg");
  // Pasting over a selection replaces it; an empty clipboard changes nothing.
  form.key(ui::Key::SelectAll);
  rec.clipboard.clipboard = "Anna";
  form.key(ctrl('v'));
  EXPECT_EQ(a->text(), "Anna");
  form.key(ui::Key::SelectAll);
  rec.clipboard.clipboard.clear();
  form.key(ctrl('v'));
  EXPECT_EQ(a->selectedText(), "Anna");
  // Multi-line text pastes as one line.
  form.key(ui::Key::End);
  rec.clipboard.clipboard = "\tx\r\n";
  form.key(ctrl('v'));
  EXPECT_EQ(a->text(), "Annax");
  EXPECT_TRUE(others.empty()) << "a clipboard key went on past the edit box";
}

TEST_F(FormTest, SelectedTextIsThePrimarySelectionAndTheMiddleButtonPastesIt) {
  // Only what the user selects: not the text a box selects as it takes the focus.
  a->setText("přezdívka");
  form.key(ui::Key::Tab);
  ASSERT_EQ(form.focused(), a);
  EXPECT_TRUE(rec.clipboard.primarySets.empty());
  form.key(ui::Key::End);
  form.key(ui::Key::Left, true);
  form.key(ui::Key::Left, true);
  EXPECT_EQ(rec.clipboard.primarySets, (std::vector<std::string>{"a", "ka"}));
  form.key(ui::Key::SelectAll);
  EXPECT_EQ(rec.clipboard.primary, "přezdívka");

  // The middle button over a box with its initial text: the text pasted
  // takes its place; over an edited one it goes where the button was pressed.
  b->setText("váš e-mail");
  rec.clipboard.primary = "peg@x.cz";
  form.mouseDown(100 + 5 + 8 * 2, 30, ui::MouseButton::Middle);
  form.mouseUp(100 + 5 + 8 * 2, 30, ui::MouseButton::Middle);
  EXPECT_EQ(form.focused(), b);
  EXPECT_EQ(b->text(), "peg@x.cz");
  rec.clipboard.primary = "-";
  form.mouseDown(100 + 5 + 8 * 3 + 1, 30, ui::MouseButton::Middle);
  EXPECT_EQ(b->text(), "peg-@x.cz");
  rec.clipboard.primary.clear();
  form.mouseDown(100 + 5 + 1, 30, ui::MouseButton::Middle);
  EXPECT_EQ(b->text(), "peg-@x.cz");
  // Anywhere else the middle button pastes nothing.
  rec.clipboard.primary = "x";
  form.mouseDown(150, 90, ui::MouseButton::Middle);
  EXPECT_EQ(form.focused(), b);
  EXPECT_EQ(a->text(), "přezdívka");
  EXPECT_EQ(b->text(), "peg-@x.cz");
}

TEST_F(FormTest, EditBoxKeepsItsLengthBounded) {
  a->setText("");
  a->maxLength = 5;
  form.setFocus(a);
  form.textInput("ěščřžýá");
  EXPECT_EQ(a->text(), "ěščřž");
}

TEST_F(FormTest, TimerRunsWhenDueAndTellsWhetherATickCanChangeAnything) {
  auto& t = form.addTimer("Timer1", 1);
  int ticks = 0;
  t.onTimer = [&] { ++ticks; };
  EXPECT_EQ(form.runTimers(0), -1);
  t.setEnabled(true);
  EXPECT_EQ(form.runTimers(10), 1);
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(form.quietSinceTick());
  EXPECT_EQ(form.runTimers(10), 1);  // not due yet
  EXPECT_EQ(ticks, 1);
  late->onClick = [] {};
  form.click(95, 10);
  EXPECT_FALSE(form.quietSinceTick());
  form.runTimers(11);
  EXPECT_EQ(ticks, 2);
  t.onTimer = [&] { throw ui::Error("tick failed"); };
  form.runTimers(20);
  ASSERT_EQ(rec.errors.shown.size(), 1u);
  EXPECT_EQ(rec.errors.shown[0].text, "tick failed.");
}

// A button shows pushed in only while the left button holds it with the
// pointer over it; a click, Space while it has the focus and Enter while it
// is the default button run its handler.
TEST(ButtonTest, ShowsPushedInWhileHeldOverItAndClicksByMouseSpaceAndEnter) {
  testing_support::RecordingServices rec;
  ui::Form form("box", 200, 100);
  form.setServices(rec.services());
  auto& edit = form.add<ui::EditBox>(nullptr, "edit", 0, 0, 80, 21);
  auto& ok = form.add<ui::Button>(nullptr, "ok", 60, 60, 75, 23);
  int clicks = 0;
  ok.onClick = [&] { ++clicks; };
  std::vector<ui::Key> toForm;
  form.onKey = [&](const ui::KeyPress& k) { toForm.push_back(k.key); };

  form.mouseDown(70, 70);
  EXPECT_EQ(form.pushed(), &ok);
  EXPECT_EQ(form.focused(), &ok);
  form.clearDirty();
  form.mouseMove(10, 90);  // dragged off it: it springs back
  EXPECT_EQ(form.pushed(), nullptr);
  EXPECT_TRUE(form.dirty());
  form.mouseMove(134, 82);  // and back onto its last pixel
  EXPECT_EQ(form.pushed(), &ok);
  form.mouseMove(135, 82);
  form.mouseUp(135, 82);  // released off it
  EXPECT_EQ(clicks, 0);
  form.mouseDown(70, 70);
  form.mouseMove(10, 90);
  form.mouseMove(70, 70);
  form.mouseUp(70, 70);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.pushed(), nullptr);
  // A press beside it pushes nothing in, also when the pointer moves onto it.
  form.mouseDown(10, 90);
  form.mouseMove(70, 70);
  EXPECT_EQ(form.pushed(), nullptr);
  form.mouseUp(70, 70);
  EXPECT_EQ(clicks, 1);

  form.key(ui::Key::Space);
  EXPECT_EQ(clicks, 2);
  form.key(ui::Key::Enter);  // not the default button yet
  EXPECT_EQ(clicks, 2);
  ok.setDefault(true);
  form.setFocus(&edit);
  form.key(ui::Key::Space);  // the edit box's
  EXPECT_EQ(edit.text(), " ");
  form.key(ui::Key::Enter);
  EXPECT_EQ(clicks, 3);
  form.key(ui::Key::Escape);
  ok.hide();
  form.key(ui::Key::Enter);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(toForm, (std::vector<ui::Key>{ui::Key::Enter, ui::Key::Escape, ui::Key::Enter}));
}

TEST(LabelLayout, RightAlignedLabelKeepsItsRightEdge) {
  ui::Form form("f", 600, 400);
  testing_support::FixedWidthText text;
  ui::Services s;
  s.text = &text;
  form.setServices(s);
  auto& l = form.add<ui::Label>(nullptr, "skore", 447, 259, 21, 20);
  l.setAlignment(ui::Align::Right);
  l.setCaption("00");
  EXPECT_EQ(l.left() + l.width(), 468);
  l.setCaption("1550");
  EXPECT_EQ(l.left() + l.width(), 468);
  EXPECT_EQ(l.width(), 32);
  auto& left = form.add<ui::Label>(nullptr, "aktual", 31, 33, 21, 20);
  left.setCaption("2550");
  EXPECT_EQ(left.left(), 31);
}

// The keyboard's ring shows while its anchor is reachable: showing, and a
// click at its centre lands on it or on a control of its own parent there.
TEST(Reachable, AtTheCentreByTheControlOrOneOfItsParentLyingOnItNotByAPanelAbove) {
  ui::Form form("f", 300, 200);
  auto& board = form.add<ui::Panel>(nullptr, "board", 0, 0, 200, 200);
  auto& hole = form.add<ui::Image>(&board, "hole", 10, 10, 40, 40);
  auto& peg = form.add<ui::Image>(&board, "peg", 10, 10, 40, 40);  // on the hole
  auto& box = form.add<ui::Image>(&board, "box", 100, 10, 40, 40);
  form.add<ui::Image>(&box, "inside", 0, 0, 40, 40);
  auto& lid = form.add<ui::Panel>(nullptr, "lid", 0, 0, 35, 35);  // over the hole's centre
  lid.hide();
  EXPECT_TRUE(ui::reachableAtCentre(hole));
  EXPECT_TRUE(ui::reachableAtCentre(peg));
  EXPECT_FALSE(ui::reachableAtCentre(box)) << "a control inside it takes the click";
  lid.show();
  EXPECT_FALSE(ui::reachableAtCentre(hole));
  lid.setSize(25, 25);  // over the hole's edge only
  EXPECT_TRUE(ui::reachableAtCentre(hole));
  peg.hide();
  hole.hide();
  EXPECT_FALSE(ui::reachableAtCentre(hole));
  hole.show();
  board.hide();
  EXPECT_FALSE(ui::reachableAtCentre(hole));
  EXPECT_FALSE(ui::Overlay::Ring{}.shows());
}

}  // namespace
