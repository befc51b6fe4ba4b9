// Keyboard play on the real main window: which control each key clicks (on
// both boards, in both languages, and where a panel stops it), the cursor's
// steps over the holes, its ring, the welcome panel's choice, the sending
// form's own keys, the sound switches, the error box holding the keys, and
// whole games won by keys alone against the same games won by the mouse.
#include <deque>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "game/board_cursor.h"

namespace {

using testing_support::BoardKind;
using testing_support::kCrossBoard;
using testing_support::kTriangleBoard;
using testing_support::Look;
using testing_support::WindowTest;

using Names = std::vector<std::string>;

ui::KeyPress plain(ui::Key k) { return ui::KeyPress{k}; }
ui::KeyPress letter(char c) { return ui::KeyPress{ui::Key::Letter, c}; }
ui::KeyPress ctrl(char c) { return ui::KeyPress{ui::Key::Letter, c, false, true}; }
ui::KeyPress held(ui::Key k) { return ui::KeyPress{k, 0, false, false, false, true}; }

// A window whose every click handler also writes down the control it ran for.
class KeyTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    recordClicks(form());
  }
  // The window as at program start again, with a fresh score file.
  void reopen(const std::string& scores = "0\r\n0\r\n") {
    closeWindow();
    work.write("data/score.dat", scores);
    win = std::make_unique<app::MainWindow>(rec.services(), "tiberlund",
                                            [this](auto&&... args) { return sendMail(args...); });
    win->create();
    recordClicks(form());
    clicked.clear();
  }
  void recordClicks(ui::Control& parent) {
    for (ui::Control* c : parent.children()) {
      if (c->onClick)
        c->onClick = [this, c, handler = c->onClick] {
          clicked.push_back(c->name());
          handler();
        };
      recordClicks(*c);
    }
  }
  void key(const ui::KeyPress& k) { form().key(k); }
  void key(ui::Key k) { key(plain(k)); }
  game::BoardCursor& cursor() { return win->cursor(); }

  std::vector<std::string> clicked;
};

// The board and language a run of the shortcut table plays in.
struct Setting {
  const BoardKind* board;
  bool english;
};

void PrintTo(const Setting& s, std::ostream* os) {
  *os << s.board->startIcon << (s.english ? ", English" : ", Czech");
}

class Shortcuts : public KeyTest, public ::testing::WithParamInterface<Setting> {
 protected:
  // A name of the table in the setting: the Czech entries become English
  // ones, "back" the move-back arrow of the board, "jump" the board's
  // opening jump.
  std::string inSetting(const std::string& name) const {
    static const std::map<std::string, std::string> english = {
        {"novahra", "newgame"}, {"napoveda", "helps"}, {"hiskore", "hiscore"},
        {"konec", "quit"},      {"uloz", "savescore"},
    };
    if (name == "back") return triangle() ? "back2" : "back1";
    if (GetParam().english && english.count(name)) return english.at(name);
    return name;
  }
  bool triangle() const { return GetParam().board == &kTriangleBoard; }
  void start() {
    clickOn(GetParam().board->startIcon);
    if (GetParam().english) clickOn("Image2");
    tick();
  }
  void step(const std::string& s) {
    if (s == "jump") {
      clickOn(triangle() ? "smallb11" : "small5");
      tick();
      clickOn(triangle() ? "buttonb5" : "button17");
    } else {
      clickOn(inSetting(s));
    }
    tick();
  }
};

TEST_P(Shortcuts, EachKeyClicksItsControlWhereAMouseClickWouldReachIt) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // clicks that open the panels
    ui::KeyPress key;
    const char* clicks;  // "": nothing
  };
  // clang-format off
  const Case cases[] = {
      {"Backspace", {"jump"}, plain(ui::Key::Backspace), "back"},
      {"Ctrl+Z", {"jump"}, ctrl('z'), "back"},
      {"Backspace held down repeats nothing", {"jump"}, held(ui::Key::Backspace), ""},
      {"Backspace under the help panel", {"jump", "napoveda"}, plain(ui::Key::Backspace), ""},
      {"Backspace under the about panel", {"jump", "info"}, plain(ui::Key::Backspace), ""},
      {"Ctrl+N", {}, ctrl('n'), "novahra"},
      {"F2 with the menu closed", {"menub"}, plain(ui::Key::F2), "novahra"},
      {"F1", {}, plain(ui::Key::F1), "napoveda"},
      {"F1 with the help open closes it", {"napoveda"}, plain(ui::Key::F1), "napoveda"},
      {"Ctrl+Q", {}, ctrl('q'), "konec"},
      {"Ctrl+S", {}, ctrl('s'), "uloz"},
      {"Ctrl+S beside the about panel", {"info"}, ctrl('s'), "uloz"},
      {"Escape with no panel open", {}, plain(ui::Key::Escape), ""},
      {"Escape on the help panel", {"napoveda"}, plain(ui::Key::Escape), "Image7"},
      {"Escape on the about panel", {"info"}, plain(ui::Key::Escape), "Image24"},
      {"Escape on the score panel", {"uloz"}, plain(ui::Key::Escape), "Image23"},
      {"Escape on the best scores", {"hiskore"}, plain(ui::Key::Escape), "Image20"},
      {"Escape on the best scores over the help", {"napoveda", "hiskore"},
       plain(ui::Key::Escape), "Image20"},
      {"Escape on the about over the best scores", {"info", "hiskore"}, plain(ui::Key::Escape),
       "Image24"},
      {"Escape on the sending form", {"hiskore", "Image21"}, plain(ui::Key::Escape), "Image26"},
      {"Enter on the score panel offering to store", {"jump", "uloz"}, plain(ui::Key::Enter),
       "saveok"},
      // A panel takes Enter on its default: store when offered, else close.
      {"Enter on the score panel offering nothing", {"uloz"}, plain(ui::Key::Enter), "Image23"},
      {"Enter with the about over the score panel", {"jump", "info", "uloz"},
       plain(ui::Key::Enter), "Image24"},
      {"Space on the score panel offering to store", {"jump", "uloz"}, plain(ui::Key::Space),
       "saveok"},
      {"Space on the sending form", {"hiskore", "Image21"}, plain(ui::Key::Space), ""},
      {"Enter on the sending form", {"hiskore", "Image21"}, plain(ui::Key::Enter), "send"},
      {"Enter in an edit box of the sending form", {"hiskore", "Image21", "name"},
       plain(ui::Key::Enter), "send"},
      {"Ctrl+S in an edit box", {"hiskore", "Image21", "mail"}, ctrl('s'), "uloz"},
      {"Ctrl+Z in an edit box", {"jump", "hiskore", "Image21", "mail"}, ctrl('z'), ""},
      // As in a desktop dialog, a text box keeps only the keys it uses.
      {"F1 in an edit box", {"hiskore", "Image21", "mail"}, plain(ui::Key::F1), "napoveda"},
      {"Escape in an edit box", {"hiskore", "Image21", "smtp"}, plain(ui::Key::Escape),
       "Image26"},
      {"Ctrl+Q in an edit box", {"hiskore", "Image21", "name"}, ctrl('q'), "konec"},
      {"Escape held in an edit box", {"hiskore", "Image21", "smtp"}, held(ui::Key::Escape), ""},
      {"Backspace in an edit box", {"jump", "hiskore", "Image21", "smtp"},
       plain(ui::Key::Backspace), ""},
      {"Ctrl+S on a check box", {"hiskore", "Image21", "crosscheck"}, ctrl('s'), "uloz"},
      {"Alt+Q", {}, ui::KeyPress{ui::Key::Letter, 'q', false, false, true}, ""},
      {"Q alone", {}, letter('q'), ""},
  };
  // clang-format on
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    reopen();
    start();
    for (const std::string& s : tc.before) step(s);
    clicked.clear();
    key(tc.key);
    std::vector<std::string> expected;
    if (*tc.clicks) expected.push_back(inSetting(tc.clicks));
    EXPECT_EQ(clicked, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BoardsAndLanguages, Shortcuts,
    ::testing::Values(Setting{&kCrossBoard, false}, Setting{&kCrossBoard, true},
                      Setting{&kTriangleBoard, false}, Setting{&kTriangleBoard, true}),
    [](const auto& info) {
      return std::string(info.param.board->startIcon) + (info.param.english ? "English" : "Czech");
    });

TEST_F(KeyTest, TheWelcomePanelChoosesByArrowsAndTabAndStartsByEnter) {
  struct Case {
    const char* what;
    std::vector<ui::KeyPress> keys;
    const char* clicks;  // "": nothing
    bool ring;           // shown around a word afterwards
  };
  const auto L = plain(ui::Key::Left), R = plain(ui::Key::Right), T = plain(ui::Key::Tab),
             E = plain(ui::Key::Enter), U = plain(ui::Key::Up);
  // clang-format off
  const Case cases[] = {
      {"Right, Enter", {R, E}, "Image15", false},
      {"Left, Enter", {R, L, E}, "Image14", false},
      {"Tab, Enter", {T, E}, "Image14", false},
      {"Tab, Tab, Enter", {T, T, E}, "Image15", false},
      {"Enter before a choice", {E}, "", false},
      {"Up chooses nothing", {U}, "", false},
      {"a choice", {R}, "", true},
      {"Ctrl+N", {R, ctrl('n')}, "", true},
      {"F1", {R, plain(ui::Key::F1)}, "", true},
      {"Ctrl+S", {R, ctrl('s')}, "", true},
      {"Backspace", {R, plain(ui::Key::Backspace)}, "", true},
      {"Escape", {R, plain(ui::Key::Escape)}, "", true},
      {"Ctrl+Q quits by the panel's close picture", {ctrl('q')}, "Image18", false},
  };
  // clang-format on
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    reopen();
    for (const auto& k : tc.keys) key(k);
    std::vector<std::string> expected;
    if (*tc.clicks) expected.push_back(tc.clicks);
    EXPECT_EQ(clicked, expected);
    EXPECT_EQ(ringShown() != nullptr, tc.ring);
  }
  reopen();
  key(plain(ui::Key::Right));
  ASSERT_NE(ringShown(), nullptr);
  EXPECT_EQ(ringShown()->anchor, &c("Image15"));
  key(plain(ui::Key::Enter));
  EXPECT_FALSE(shown("welcome"));
  EXPECT_FALSE(c("level1").visible());  // the Cross
  EXPECT_EQ(rec.sound.played.back(), "new");
  // A mouse press takes the choice away: Enter then starts nothing.
  reopen();
  key(plain(ui::Key::Left));
  form().mouseDown(300, 300);
  form().mouseUp(300, 300);
  EXPECT_EQ(ringShown(), nullptr);
  clicked.clear();
  key(plain(ui::Key::Enter));
  EXPECT_TRUE(clicked.empty());
  EXPECT_TRUE(shown("welcome"));
}

// Shift with a direction key: the chosen peg's jump that way, by a click on
// the hole it lands on; nothing where that hole is off the board or holds a
// peg. Without a chosen peg, or while a panel is open, Shift+arrow is the
// arrow.
TEST_F(KeyTest, ShiftWithADirectionJumpsTheChosenPegThatWay) {
  const auto shifted = [](ui::Key k) { return ui::KeyPress{k, 0, true}; };
  struct Case {
    const BoardKind* board;
    int peg;  // the hole of the peg chosen first; 0: none
    std::vector<ui::KeyPress> before;
    ui::Key key;
    int to;  // the hole jumped to; 0: no jump
  };
  using K = ui::Key;
  // clang-format off
  const Case cases[] = {
      {&kCrossBoard, 15, {}, K::Right, 17},
      {&kCrossBoard, 29, {}, K::Up, 17},
      {&kCrossBoard, 0, {}, K::Right, 0},                     // no peg chosen
      {&kCrossBoard, 15, {}, K::Left, 0},                     // off the board
      {&kCrossBoard, 15, {}, K::Down, 0},                     // no hole there
      {&kCrossBoard, 3, {}, K::Down, 0},                      // a peg on the hole
      {&kCrossBoard, 15, {}, K::Home, 0},                     // the Cross has no slopes
      {&kCrossBoard, 15, {ui::KeyPress{K::F1}}, K::Right, 0},  // the help is open
      {&kTriangleBoard, 4, {}, K::Right, 0},                  // along the row: a peg there
      {&kTriangleBoard, 12, {}, K::Up, 5},                    // up to the right, as the arrow goes
      {&kTriangleBoard, 12, {}, K::PageUp, 5},
      {&kTriangleBoard, 14, {}, K::Home, 5},                  // up to the left
      {&kTriangleBoard, 14, {}, K::Up, 0},                    // up to the right: off the board
      {&kTriangleBoard, 1, {}, K::End, 0},                    // down to the left: a peg there
      {&kTriangleBoard, 1, {}, K::PageDown, 0},
  };
  // clang-format on
  for (const Case& tc : cases) {
    const std::string prefix = tc.board->holePrefix;
    SCOPED_TRACE(prefix + std::to_string(tc.peg) + ", key " + std::to_string(int(tc.key)));
    reopen();
    clickOn(tc.board->startIcon);
    tick();
    if (tc.peg) clickOn(prefix + std::to_string(tc.peg));
    tick();
    for (const ui::KeyPress& k : tc.before) key(k);
    const int pegs = gs().stonesLeft;
    clicked.clear();
    key(shifted(tc.key));
    tick();
    EXPECT_EQ(gs().stonesLeft, tc.to ? pegs - 1 : pegs);
    EXPECT_EQ(clicked, tc.to ? Names{prefix + std::to_string(tc.to)} : Names{});
    if (tc.to) {
      EXPECT_EQ(cursor().hole(), tc.to) << "the ring goes with the peg";
      EXPECT_EQ(ringShown()->anchor, &c(prefix + std::to_string(tc.to)));
    }
  }
  // Shift+arrow as the arrow: the welcome panel's choice, the cursor's step
  // with no peg chosen, the focus's step on an open panel.
  reopen();
  key(shifted(ui::Key::Right));
  EXPECT_EQ(ringShown()->anchor, &c("Image15"));
  key(ui::Key::Enter);
  key(shifted(ui::Key::Up));
  key(shifted(ui::Key::Up));
  EXPECT_EQ(cursor().hole(), 10);
  key(ui::Key::F1);
  key(shifted(ui::Key::Down));
  EXPECT_EQ(form().focused(), &c("Image9"));
  EXPECT_EQ(cursor().hole(), 10);
}

// The cursor's steps: (board, hole, key) to the hole it then stands on.
TEST_F(KeyTest, ArrowsStepAlongRowsColumnsAndTheTrianglesRows) {
  struct Case {
    const BoardKind* board;
    int from;
    ui::Key key;
    int to;
  };
  using K = ui::Key;
  // clang-format off
  const Case cases[] = {
      // The Cross: rows and columns of the plus sign; the edges hold.
      {&kCrossBoard, 17, K::Up, 10},
      {&kCrossBoard, 17, K::Down, 24},
      {&kCrossBoard, 17, K::Left, 16},
      {&kCrossBoard, 17, K::Right, 18},
      {&kCrossBoard, 1, K::Up, 1},
      {&kCrossBoard, 1, K::Left, 1},
      {&kCrossBoard, 1, K::Right, 2},
      {&kCrossBoard, 3, K::Right, 3},
      {&kCrossBoard, 4, K::Left, 4},
      {&kCrossBoard, 4, K::Down, 9},
      {&kCrossBoard, 9, K::Up, 4},
      {&kCrossBoard, 9, K::Left, 8},
      {&kCrossBoard, 8, K::Up, 8},
      {&kCrossBoard, 7, K::Up, 7},
      {&kCrossBoard, 7, K::Left, 7},
      {&kCrossBoard, 13, K::Right, 13},
      {&kCrossBoard, 21, K::Down, 21},
      {&kCrossBoard, 27, K::Down, 27},
      {&kCrossBoard, 28, K::Left, 28},
      {&kCrossBoard, 31, K::Down, 31},
      {&kCrossBoard, 33, K::Up, 30},
      {&kCrossBoard, 33, K::Right, 33},
      // The Triangle: rows; up and down to the nearest hole of the next row.
      {&kTriangleBoard, 1, K::Up, 1},
      {&kTriangleBoard, 1, K::Left, 1},
      {&kTriangleBoard, 1, K::Right, 1},
      {&kTriangleBoard, 1, K::Down, 2},
      {&kTriangleBoard, 2, K::Up, 1},
      {&kTriangleBoard, 3, K::Up, 1},
      {&kTriangleBoard, 2, K::Right, 3},
      {&kTriangleBoard, 3, K::Right, 3},
      {&kTriangleBoard, 4, K::Up, 2},
      {&kTriangleBoard, 6, K::Up, 3},
      {&kTriangleBoard, 5, K::Down, 8},
      {&kTriangleBoard, 8, K::Up, 5},
      {&kTriangleBoard, 5, K::Up, 3},
      {&kTriangleBoard, 3, K::Down, 5},
      {&kTriangleBoard, 10, K::Down, 14},
      {&kTriangleBoard, 11, K::Up, 7},
      {&kTriangleBoard, 15, K::Up, 10},
      {&kTriangleBoard, 13, K::Up, 9},
      {&kTriangleBoard, 11, K::Down, 11},
      {&kTriangleBoard, 15, K::Down, 15},
      {&kTriangleBoard, 11, K::Left, 11},
      {&kTriangleBoard, 12, K::Left, 11},
      {&kTriangleBoard, 15, K::Right, 15},
  };
  // clang-format on
  for (const BoardKind* board : {&kCrossBoard, &kTriangleBoard}) {
    reopen();
    clickOn(board->startIcon);
    for (const Case& tc : cases) {
      if (tc.board != board) continue;
      SCOPED_TRACE(std::string(board->holePrefix) + std::to_string(tc.from));
      cursor().moveTo(tc.from);
      key(tc.key);
      EXPECT_EQ(cursor().hole(), tc.to);
      ASSERT_NE(ringShown(), nullptr);
      EXPECT_EQ(ringShown()->anchor, &c(board->holePrefix + std::to_string(tc.to)));
    }
  }
}

TEST_F(KeyTest, TheRingAppearsOnTheCentreHoleHidesOnAPressAndRedrawsOnlyOnAChange) {
  for (const BoardKind* board : {&kCrossBoard, &kTriangleBoard}) {
    SCOPED_TRACE(board->startIcon);
    reopen();
    clickOn(board->startIcon);
    tick();
    const std::string centre = board == &kCrossBoard ? "button17" : "buttonb5";
    EXPECT_EQ(ringShown(), nullptr);
    clicked.clear();
    key(ui::Key::Space);  // no cursor yet: nothing to click
    EXPECT_TRUE(clicked.empty());
    key(ui::Key::Up);  // the first arrow shows the cursor where it starts
    ASSERT_NE(ringShown(), nullptr);
    const ui::Control& hole = c(centre);
    EXPECT_EQ(ringShown()->anchor, &hole);
    EXPECT_EQ(ringShown()->left, hole.windowLeft() + 1);
    EXPECT_EQ(ringShown()->width, hole.width() - 2);

    int changes = rec.overlay.ringChanges;
    key(ui::Key::Up);  // a step: the ring moves, which the platform redraws
    EXPECT_EQ(rec.overlay.ringChanges, changes + 1);
    cursor().moveTo(1);
    tick();
    form().clearDirty();
    changes = rec.overlay.ringChanges;
    key(ui::Key::Up);  // at the top edge: no change, no redraw, no tick
    EXPECT_EQ(rec.overlay.ringChanges, changes);
    EXPECT_FALSE(form().dirty());
    EXPECT_TRUE(form().quietSinceTick());

    clicked.clear();
    clickOn(board->word);  // a mouse press hides it
    EXPECT_EQ(ringShown(), nullptr);
    EXPECT_FALSE(cursor().shown());
    key(ui::Key::Enter);
    EXPECT_EQ(clicked, std::vector<std::string>{board->word});
    key(ui::Key::Down);  // shows it again where it was
    EXPECT_EQ(cursor().hole(), 1);
    EXPECT_NE(ringShown(), nullptr);

    // A panel over the hole takes the focus and its ring; closed, it gives
    // them back to the hole.
    key(ui::Key::F1);
    ASSERT_TRUE(shown("help"));
    EXPECT_TRUE(cursor().shown());
    ASSERT_NE(ringShown(), nullptr);
    EXPECT_EQ(ringShown()->anchor, &c("Image10"));
    key(ui::Key::Escape);
    ASSERT_NE(ringShown(), nullptr);
    EXPECT_EQ(ringShown()->anchor, &c(board->holePrefix + std::string("1")));
  }
}

TEST_F(KeyTest, TheCursorFollowsTheActiveBoard) {
  clickOn("Cross");
  key(ui::Key::Left);
  key(ui::Key::Left);
  EXPECT_EQ(cursor().board(), game::Board::Cross);
  EXPECT_EQ(cursor().hole(), 16);
  clickOn("Image16");  // the Triangle, by the word above the board
  EXPECT_FALSE(cursor().usable());
  key(ui::Key::Down);  // starts on the Triangle's centre
  EXPECT_EQ(cursor().board(), game::Board::Triangle);
  EXPECT_EQ(cursor().hole(), 5);
  key(ui::Key::Space);
  EXPECT_EQ(clicked.back(), "buttonb5");
}

TEST_F(KeyTest, TheSendingFormKeepsItsKeysAndEnterSends) {
  clickOn("Cross");
  clickOn("hiskore");
  clickOn("Image21");
  key(ui::Key::Tab);
  ASSERT_EQ(form().focused(), &c("name"));
  key(letter('m'));  // in an edit box a letter is text, never a switch
  key(letter('s'));
  EXPECT_TRUE(rec.music.enabled);
  EXPECT_TRUE(rec.sound.enabled);
  auto& smtp = form().get<ui::EditBox>("smtp");
  smtp.setText("host");
  form().setFocus(&smtp);
  key(ui::Key::End);
  key(ui::Key::Backspace);
  EXPECT_EQ(smtp.text(), "hos");
  key(ui::Key::Tab);
  key(ui::Key::Tab);
  ASSERT_EQ(form().focused(), &c("crosscheck"));
  key(ui::Key::Space);
  EXPECT_FALSE(form().get<ui::CheckBox>("crosscheck").checked());
  clicked.clear();
  key(ui::Key::Enter);
  EXPECT_EQ(clicked, std::vector<std::string>{"send"});
  EXPECT_FALSE(shown("sendonline"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].server, "hos");
}

TEST_F(KeyTest, MAndSSwitchTheMusicAndTheEffectsOffAndOn) {
  clickOn("Cross");
  key(letter('m'));
  EXPECT_FALSE(rec.music.enabled);
  EXPECT_TRUE(rec.sound.enabled);
  key(letter('s'));
  EXPECT_FALSE(rec.sound.enabled);
  key(ctrl('s'));  // the save-score button, not the switch
  EXPECT_FALSE(rec.sound.enabled);
  key(letter('m'));
  key(letter('s'));
  EXPECT_TRUE(rec.music.enabled);
  EXPECT_TRUE(rec.sound.enabled);
  key(ui::KeyPress{ui::Key::Letter, 'm', false, false, false, true});  // held: no switch
  EXPECT_TRUE(rec.music.enabled);
  EXPECT_TRUE(win->keyboard().musicOn());
}

// An error box that presses keys while it is open.
class KeysWhileOpen : public ui::ErrorBox {
 public:
  void show(const std::string&, const std::string& text) override {
    shown.push_back(text);
    if (auto keys = std::exchange(whileOpen, nullptr)) keys();  // the first box only
  }
  std::vector<std::string> shown;
  std::function<void()> whileOpen;
};

TEST_F(KeyTest, KeysWhileTheErrorBoxShowsDoNothingToTheGame) {
  KeysWhileOpen box;
  ui::Services services = rec.services();
  services.errors = &box;
  closeWindow();
  win = std::make_unique<app::MainWindow>(services, "tiberlund");
  win->create();
  recordClicks(form());
  clickOn("Cross");
  tick();
  key(ui::Key::Up);
  key(ui::Key::Up);
  key(ui::Key::Enter);  // small10 chosen, by keys
  tick();
  ASSERT_TRUE(gs().crossSelected);
  std::filesystem::remove(work.path() / "data/score.dat");
  const int cursorAt = cursor().hole();
  std::vector<Look> pegs;
  for (int n = 1; n <= 32; ++n)
    pegs.push_back({c("small" + std::to_string(n)).left(), c("small" + std::to_string(n)).top(),
                    c("small" + std::to_string(n)).visible()});
  box.whileOpen = [&] {
    for (const ui::KeyPress& k :
         {plain(ui::Key::Down), plain(ui::Key::Down), plain(ui::Key::Enter), plain(ui::Key::Space),
          plain(ui::Key::Backspace), plain(ui::Key::Escape), ctrl('n'), ctrl('s'), ctrl('q'),
          plain(ui::Key::F1), letter('m'), letter('s')})
      key(k);
    form().textInput("x");
  };
  clicked.clear();
  key(ctrl('s'));  // the score file is gone: the error box opens
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(clicked, std::vector<std::string>{"uloz"});
  EXPECT_EQ(cursor().hole(), cursorAt);
  EXPECT_TRUE(gs().crossSelected);
  EXPECT_EQ(gs().score, 0);
  EXPECT_FALSE(shown("help"));
  EXPECT_FALSE(form().closed());
  EXPECT_TRUE(rec.music.enabled);
  EXPECT_TRUE(rec.sound.enabled);
  for (int n = 1; n <= 32; ++n) {
    const ui::Control& p = c("small" + std::to_string(n));
    EXPECT_EQ((Look{p.left(), p.top(), p.visible()}), pegs[n - 1]) << n;
  }
  // Once the box is closed the keys work again.
  key(ui::Key::Down);
  EXPECT_EQ(cursor().hole(), 17);
}

// The keyboard's focus: the stops of each screen in their order, Enter on
// each, the focus going into a panel and back, the arrows and F10.
Names operator+(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Screen {
  const char* what;
  Names clicks;  // by the mouse from the start; "jump": the Cross's opening jump
  Names stops;   // "board": the hole under the cursor
};

const std::vector<Screen>& screens() {
  const Names words = {"Image16", "Image17"};
  const Names czech = {"menub", "novahra", "napoveda", "hiskore", "info",
                       "konec", "uloz",    "Image1",   "Image2"};
  const Names english = {"menub", "newgame",   "helps",  "hiscore", "info",
                         "quit",  "savescore", "Image1", "Image2"};
  const Names sending = {"name", "mail",    "smtp",    "trianglecheck", "crosscheck",
                         "send", "Image27", "Image26", "Image21",       "Image20"};
  // clang-format off
  static const std::vector<Screen> all = {
      {"the welcome panel", {}, {"Image14", "Image15", "Image18"}},
      {"the Cross", {"Cross"}, words + Names{"board", "back1"} + czech},
      {"the Triangle in English", {"Triangle", "Image2"}, words + Names{"board", "back2"} + english},
      {"the menu closed", {"Cross", "menub"},
       words + Names{"board", "back1", "menub", "uloz", "Image1", "Image2"}},
      {"the help", {"Cross", "napoveda"}, Names{"Image10", "Image9", "Image7"} + words + czech},
      {"the about page", {"Cross", "info"}, Names{"Image3", "Image5", "Image24"} + words + czech},
      {"the score panel", {"Cross", "uloz"}, Names{"Image23"} + words + Names{"back1"} + czech},
      {"the score panel offering to store", {"Cross", "jump", "uloz"},
       Names{"saveok", "Image23"} + words + Names{"back1"} + czech},
      {"the best scores", {"Cross", "hiskore"},
       Names{"Image21", "Image20"} + words + Names{"back1"} + czech},
      {"the sending form", {"Cross", "hiskore", "Image21"}, sending + words + Names{"back1"} + czech},
  };
  // clang-format on
  return all;
}

class FocusTest : public KeyTest {
 protected:
  void open(const Screen& s) {
    reopen();
    for (const std::string& name : s.clicks) {
      if (name == "jump") {
        clickOn("small5");
        tick();
        clickOn("button17");
      } else {
        clickOn(name);
      }
      tick();
    }
    form().setFocus(nullptr);  // Tab starts at the first stop
    clicked.clear();
  }
  // The focused control's name; "board" for a hole of the board played.
  std::string focusName() {
    const ui::Control* f = form().focused();
    if (!f) return "";
    if (win->focus().onBoard()) return "board";
    return f->name();
  }
  std::string ringName() {
    const ui::Overlay::Ring* r = ringShown();
    return r ? r->anchor->name() : "";
  }
};

TEST_F(FocusTest, TabWalksTheStopsOfEachScreenInOrderAndShiftTabBack) {
  for (const Screen& s : screens()) {
    SCOPED_TRACE(s.what);
    open(s);
    Names walk;
    for (std::size_t i = 0; i < s.stops.size(); ++i) {
      key(ui::Key::Tab);
      walk.push_back(focusName());
      ASSERT_TRUE(form().focusShown());
      ASSERT_NE(ringShown(), nullptr) << walk.back();
      EXPECT_EQ(ringShown()->anchor, form().focused());
    }
    EXPECT_EQ(walk, s.stops);
    key(ui::Key::Tab);
    EXPECT_EQ(focusName(), s.stops.front()) << "round to the first";
    key(ui::KeyPress{ui::Key::Tab, 0, true});
    EXPECT_EQ(focusName(), s.stops.back()) << "Shift+Tab";
    EXPECT_TRUE(clicked.empty());
  }
}

TEST_F(FocusTest, EnterOnEachStopRunsWhatAClickOnItRuns) {
  for (const Screen& s : screens()) {
    for (std::size_t i = 0; i < s.stops.size(); ++i) {
      const std::string& stop = s.stops[i];
      SCOPED_TRACE(std::string(s.what) + ": " + stop);
      open(s);
      for (std::size_t n = 0; n <= i; ++n) key(ui::Key::Tab);
      ASSERT_EQ(focusName(), stop);
      const ui::Control* f = form().focused();
      key(ui::Key::Enter);
      // The board: the hole under the cursor (the middle one, empty at the
      // start); a box of the sending form: Enter sends it.
      std::string expected = stop;
      if (stop == "board") expected = f->name();
      if (f->kind() == ui::Kind::Edit || f->kind() == ui::Kind::Check) expected = "send";
      EXPECT_EQ(clicked, Names{expected});
    }
  }
}

TEST_F(FocusTest, APanelTakesTheFocusWhenItOpensAndGivesItBackWhenItCloses) {
  struct Case {
    const char* what;
    std::vector<ui::KeyPress> keys;
    Names focus;  // after each key, "" where not checked
  };
  const auto K = [](ui::Key k) { return ui::KeyPress{k}; };
  const auto Tab = K(ui::Key::Tab), Enter = K(ui::Key::Enter), Esc = K(ui::Key::Escape),
             F10 = K(ui::Key::F10), Up = K(ui::Key::Up);
  // clang-format off
  const Case cases[] = {
      {"the board, by F1 and Escape", {Up, Up, K(ui::Key::F1), Esc},
       {"board", "board", "Image10", "board"}},
      {"a menu entry, by its panel's close picture", {F10, Tab, Enter, Tab, Tab, Enter},
       {"novahra", "napoveda", "Image10", "Image9", "Image7", "napoveda"}},
      // In the sending form's boxes Escape is theirs: its close picture.
      {"the best scores and the sending form on them",
       {F10, Tab, Tab, Enter, Enter, Tab, Tab, Tab, Tab, Tab, Tab, Tab, Enter, Esc},
       {"", "", "hiskore", "Image21", "name", "", "", "", "", "", "", "Image26", "Image21",
        "hiskore"}},
      // A send closes the sending form and the best scores under it: the
      // focus goes where Escape on each would have taken it.
      {"a send", {F10, Tab, Tab, Enter, Enter, Enter}, {"", "", "hiskore", "Image21", "name", "hiskore"}},
      {"a send by SEND", {F10, Tab, Tab, Enter, Enter, Tab, Tab, Tab, Tab, Tab, Enter},
       {"", "", "hiskore", "Image21", "name", "", "", "", "", "send", "hiskore"}},
      {"the score panel of Ctrl+S", {Up, ctrl('s'), Esc}, {"board", "Image23", "board"}},
      {"the help giving way to the about page", {F10, Tab, Enter, F10, Tab, Tab, Tab, Enter, Esc},
       {"", "", "Image10", "novahra", "", "", "info", "Image3", "info"}},
  };
  // clang-format on
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    reopen();
    clickOn("Cross");
    for (std::size_t i = 0; i < tc.keys.size(); ++i) {
      key(tc.keys[i]);
      if (tc.focus[i].empty()) continue;
      EXPECT_EQ(focusName(), tc.focus[i]) << "after key " << i;
      EXPECT_EQ(ringName(), form().focused()->name()) << "after key " << i;
    }
  }
  // Opened and closed by the mouse the focus comes back unseen: no ring.
  reopen();
  clickOn("Cross");
  key(ui::Key::Up);
  clickOn("napoveda");
  EXPECT_EQ(ringShown(), nullptr);
  key(ui::Key::Escape);
  EXPECT_EQ(focusName(), "board");
  EXPECT_FALSE(form().focusShown());
  EXPECT_EQ(ringShown(), nullptr);
  // A won game's score panel takes it onto the store button (WonByKeys plays
  // that); the mouse's score panel lets the next arrow start there.
  clickOn("uloz");
  key(ui::Key::Down);
  EXPECT_EQ(ringName(), "Image23");
}

TEST_F(FocusTest, ArrowsWalkTheStopsOffTheBoardAndF10GoesToTheMenu) {
  clickOn("Cross");
  key(ui::Key::F10);
  EXPECT_EQ(focusName(), "novahra");
  const std::pair<ui::Key, const char*> steps[] = {
      {ui::Key::Down, "napoveda"}, {ui::Key::Right, "hiskore"}, {ui::Key::Up, "napoveda"},
      {ui::Key::Left, "novahra"},  {ui::Key::Up, "menub"},      {ui::Key::Up, "back1"},
      {ui::Key::Up, "board"},      {ui::Key::Up, "board"},  // on the board: the cursor's step
  };
  for (auto [k, name] : steps) {
    key(k);
    EXPECT_EQ(focusName(), name);
  }
  EXPECT_EQ(cursor().hole(), 10);
  // Back on the board from another stop after a mouse press: the arrow is
  // the cursor's, as before any focus.
  key(ui::Key::F10);
  clickAt(300, 440);  // the frame
  key(ui::Key::Down);
  EXPECT_EQ(focusName(), "board");
  EXPECT_EQ(cursor().hole(), 10);
  // With the menu closed F10 goes to the MENU button; on the welcome panel
  // to nothing.
  clickOn("menub");
  key(ui::Key::F10);
  EXPECT_EQ(focusName(), "menub");
  reopen();
  key(ui::Key::F10);
  EXPECT_EQ(form().focused(), nullptr);
  // In the sending form's boxes Up and Down move on, Left and Right the caret.
  reopen();
  for (const char* n : {"Cross", "hiskore", "Image21"}) clickOn(n);
  key(ui::Key::Tab);
  key(ui::Key::Down);
  EXPECT_EQ(focusName(), "mail");
  key(ui::Key::End);
  key(ui::Key::Left);
  EXPECT_EQ(focusName(), "mail");
  EXPECT_EQ(form().get<ui::EditBox>("mail").caret(), std::string("váš e-mail").size() - 1);
  key(ui::Key::Up);
  EXPECT_EQ(focusName(), "name");
}

TEST_F(FocusTest, AHintBringsTheFocusToTheBoard) {
  clickOn("Cross");
  key(ui::Key::F10);
  key(letter('h'));
  while (win->hints().asking()) ASSERT_GT(rec.posted.waitAndRun(), 0u) << "no answer came";
  ASSERT_TRUE(gs().crossSelected);
  EXPECT_EQ(focusName(), "board");
  EXPECT_EQ(ringName(), cursor().holeControl().name());
  const int pegs = gs().stonesLeft;
  key(ui::Key::Enter);  // the jump the hint shows
  tick();
  EXPECT_EQ(gs().stonesLeft, pegs - 1);
}

// Every screen against every key of the README's key table: what each key
// does there, also after a click moved the focus or hid its ring.
TEST_F(FocusTest, EachKeyDoesWhatTheKeyTableSaysOnEveryScreen) {
  const auto K = [](ui::Key k) { return ui::KeyPress{k}; };
  const std::vector<std::pair<const char*, ui::KeyPress>> keys = {
      {"Enter", K(ui::Key::Enter)},
      {"Space", K(ui::Key::Space)},
      {"Up", K(ui::Key::Up)},
      {"Down", K(ui::Key::Down)},
      {"Escape", K(ui::Key::Escape)},
      {"Backspace", K(ui::Key::Backspace)},
      {"H", letter('h')},
      {"F1", K(ui::Key::F1)},
      {"F10", K(ui::Key::F10)},
      {"Ctrl+N", ctrl('n')},
  };
  struct Row {
    const char* what;
    Names mouse;                      // clicks from the start; "jump": the opening jump
    std::vector<ui::KeyPress> press;  // then keys
    std::pair<int, int> clickAfter;   // then a click there, (0, 0): none
    // What each key does, in the order above: "click:X" (X's click runs),
    // "hint", "cursor" (the ring over the holes moves or shows), "focus:X"
    // (the focus, shown, goes to X), "" (nothing).
    std::vector<const char*> does;
  };
  const auto Dn = K(ui::Key::Down), F1 = K(ui::Key::F1), F10 = K(ui::Key::F10),
             Tab = K(ui::Key::Tab), Enter = K(ui::Key::Enter);
  constexpr std::pair<int, int> none{0, 0}, leftOfPanel{60, 200}, onHelp{200, 300}, frame{300, 440};
  // clang-format off
  const Row rows[] = {
      {"the welcome panel", {}, {}, none,
       {"", "", "", "", "", "", "", "", "", ""}},
      {"the Cross, the cursor on the middle hole", {"Cross"}, {Dn}, none,
       {"click:button17", "click:button17", "cursor", "cursor", "", "click:back1", "hint",
        "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the Cross after a click on a peg", {"Cross"}, {Dn}, {60, 200},
       {"", "", "cursor", "cursor", "", "click:back1", "hint", "click:napoveda",
        "focus:novahra", "click:novahra"}},
      {"the Triangle, the cursor on the middle hole", {"Triangle"}, {Dn}, none,
       {"click:buttonb5", "click:buttonb5", "cursor", "cursor", "", "click:back2", "hint",
        "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the help, by F1", {"Cross"}, {Dn, F1}, none,
       {"click:Image10", "click:Image10", "focus:Image2", "focus:Image9", "click:Image7", "",
        "", "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the help, by F1, after a click on its page", {"Cross"}, {Dn, F1}, onHelp,
       {"click:Image10", "click:Image10", "focus:Image10", "focus:Image10", "click:Image7", "",
        "", "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the help, by the mouse", {"Cross", "napoveda"}, {}, none,
       {"click:Image7", "click:Image7", "focus:Image10", "focus:Image10", "click:Image7", "",
        "", "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the about page, by the mouse", {"Cross", "info"}, {}, frame,
       {"click:Image24", "click:Image24", "focus:Image3", "focus:Image3", "click:Image24", "",
        "", "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the score panel offering to store, by Ctrl+S", {"Cross", "jump"}, {Dn, ctrl('s')},
       none,
       {"click:saveok", "click:saveok", "focus:Image2", "focus:Image23", "click:Image23",
        "click:back1", "", "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the score panel offering to store, after a click on the board", {"Cross", "jump", "uloz"},
       {}, leftOfPanel,
       {"click:saveok", "click:saveok", "focus:saveok", "focus:saveok", "click:Image23",
        "click:back1", "", "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the score panel offering to store, the focus beside it, after a click",
       {"Cross", "jump"}, {Dn, ctrl('s'), Tab, Tab}, leftOfPanel,
       {"click:saveok", "click:saveok", "focus:Image16", "focus:Image16", "click:Image23",
        "click:back1", "", "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the score panel offering nothing", {"Cross", "uloz"}, {}, leftOfPanel,
       {"click:Image23", "click:Image23", "focus:Image23", "focus:Image23", "click:Image23",
        "click:back1", "", "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the best scores, by keys", {"Cross"}, {F10, Tab, Tab, Enter}, leftOfPanel,
       {"click:Image21", "click:Image21", "focus:Image21", "focus:Image21", "click:Image20",
        "click:back1", "", "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the sending form, the caret in the nickname", {"Cross", "hiskore"}, {Tab, Enter}, none,
       {"click:send", "", "focus:Image2", "focus:mail", "click:Image26", "", "",
        "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the sending form after a click into the e-mail box", {"Cross", "hiskore", "Image21"},
       {}, {239, 339},
       {"click:send", "", "focus:name", "focus:smtp", "click:Image26", "", "",
        "click:napoveda", "focus:novahra", "click:novahra"}},
      {"the sending form after a click on a check box", {"Cross", "hiskore", "Image21"}, {},
       {358, 342},
       {"click:send", "click:crosscheck", "focus:crosscheck", "focus:crosscheck", "click:Image26",
        "click:back1", "", "click:napoveda", "focus:novahra", "click:novahra"}},
  };
  // clang-format on
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(std::string(row.what) + ": " + keys[i].first);
      Screen screen{row.what, row.mouse, {}};
      open(screen);
      for (const ui::KeyPress& k : row.press) key(k);
      if (row.clickAfter != none) clickAt(row.clickAfter.first, row.clickAfter.second);
      tick();
      clicked.clear();
      const bool cursorShown = cursor().shown();
      const int cursorHole = cursor().hole();
      const ui::Control* focus = form().focused();
      const bool focusShown = form().focusShown();
      key(keys[i].second);
      std::string does;
      if (win->hints().asking()) {
        does = "hint";
        while (win->hints().asking()) ASSERT_GT(rec.posted.waitAndRun(), 0u) << "no answer came";
      } else if (!clicked.empty()) {
        does = "click:" + clicked.front();
      } else if (cursor().shown() != cursorShown || cursor().hole() != cursorHole) {
        does = "cursor";
      } else if (form().focused() != focus || form().focusShown() != focusShown) {
        does = form().focusShown() ? "focus:" + focusName() : "focus hidden";
      }
      EXPECT_EQ(does, row.does[i]);
    }
  }
}

// The spoken prompts name the keys of what the player used last: the
// gamepad's buttons after a key it made, the keyboard's after a key, a
// typed text or a mouse press.
TEST_F(KeyTest, SpokenPromptsNameThePadsButtonsAfterThePad) {
  const auto fromPad = [](ui::KeyPress k) {
    k.pad = true;
    return k;
  };
  const auto saidWith = [this](const std::string& part) {
    for (const std::string& s : rec.speech.take())
      if (s.find(part) != std::string::npos) return true;
    return false;
  };
  key(fromPad(letter('v')));  // the right stick's press: speech on
  EXPECT_TRUE(saidWith("potom A. Tiberlund, solitér. Stisk levé páčky řekne stav hry"));
  key(ui::Key::Right);
  key(fromPad(plain(ui::Key::Enter)));
  tick();
  clickOn("small5");
  tick();
  clickOn("button17");
  tick();
  rec.speech.take();
  const struct {
    const char* what;
    std::function<void()> input;
    const char* says;
  } cases[] = {
      {"Ctrl+S of a pad", [&] { key(fromPad(ctrl('s'))); }, "nový rekord: A ho uloží."},
      {"Ctrl+S of the keyboard", [&] { key(ctrl('s')); }, "nový rekord: Enter ho uloží."},
      {"the save-score button after a pad's key",
       [&] {
         key(fromPad(letter('i')));
         clickOn("uloz");
       },
       "nový rekord: Enter ho uloží."},
      {"F1 of a pad", [&] { key(fromPad(plain(ui::Key::F1))); }, "Tlačítka: šipky ovladače"},
      {"F1 of the keyboard", [&] { key(ui::Key::F1); }, "Shift se šipkou skočí vybraným kolíčkem"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    tc.input();
    EXPECT_TRUE(saidWith(tc.says));
    key(ui::Key::Escape);
    rec.speech.take();
  }
}

// What a finished game leaves: the same whether won by the mouse or the keys.
struct Outcome {
  int score, stonesLeft;
  std::vector<Look> pegs;
  std::set<std::string> panels;
  std::vector<std::string> labels, sounds;
  std::string scoreFile;
  bool operator==(const Outcome&) const = default;
};

class WonByKeys : public KeyTest, public ::testing::WithParamInterface<const BoardKind*> {
 protected:
  const BoardKind& board() const { return *GetParam(); }
  const std::vector<std::pair<int, int>>& solution() const {
    return GetParam() == &kCrossBoard ? testing_support::kCrossSolution
                                      : testing_support::kTriangleSolution;
  }
  game::Board cursorBoard() const {
    return GetParam() == &kCrossBoard ? game::Board::Cross : game::Board::Triangle;
  }
  std::string hole(int n) const { return board().holePrefix + std::to_string(n); }

  // The arrow keys that take the cursor to hole `to`, the shortest way.
  std::vector<ui::Key> route(int from, int to) {
    const auto holes = cursor().holes(cursorBoard());
    const std::pair<game::Step, ui::Key> steps[] = {{game::Step::Left, ui::Key::Left},
                                                    {game::Step::Right, ui::Key::Right},
                                                    {game::Step::Up, ui::Key::Up},
                                                    {game::Step::Down, ui::Key::Down}};
    std::map<int, std::vector<ui::Key>> seen{{from, {}}};
    std::deque<int> queue{from};
    while (!queue.empty() && !seen.count(to)) {
      int at = queue.front();
      queue.pop_front();
      for (auto [s, k] : steps) {
        int next = game::nextHole(cursorBoard(), holes, at, s);
        if (seen.count(next)) continue;
        seen[next] = seen[at];
        seen[next].push_back(k);
        queue.push_back(next);
      }
    }
    return seen.count(to) ? seen[to] : std::vector<ui::Key>{};
  }
  // Plays the board's winning line by the mouse from a fresh window.
  void playByMouse(const std::string& scores = "0\r\n0\r\n") {
    reopen(scores);
    clickOn(board().startIcon);
    tick();
    for (auto [from, to] : solution()) {
      clickOn(hole(from));
      tick();
      clickOn(hole(to));
      tick();
    }
  }
  // Plays the board's winning line by keys alone from a fresh window; returns
  // the keys pressed. A jump is Enter on the peg, then the arrows to its
  // hole and Enter (Space on the Triangle), or Shift with its direction.
  int playByKeys(bool oneKey, const std::string& scores = "0\r\n0\r\n") {
    reopen(scores);
    int presses = 0;
    const auto press = [&](const ui::KeyPress& k) {
      key(k);
      ++presses;
    };
    const bool cross = GetParam() == &kCrossBoard;
    press(plain(cross ? ui::Key::Right : ui::Key::Left));
    press(plain(ui::Key::Enter));
    tick();
    press(plain(ui::Key::Down));  // the cursor shows on the centre hole
    for (auto [from, to] : solution()) {
      for (ui::Key k : route(cursor().hole(), from)) press(plain(k));
      press(plain(ui::Key::Enter));
      tick();
      if (oneKey) {
        press(ui::KeyPress{direction(from, to), 0, true});
      } else {
        for (ui::Key k : route(cursor().hole(), to)) press(plain(k));
        press(plain(cross ? ui::Key::Enter : ui::Key::Space));
      }
      tick();
      EXPECT_EQ(cursor().hole(), to);
    }
    return presses;
  }
  // The key that Shift makes the jump with: an arrow along a row or a
  // column; on the Triangle's slopes Up and Down where the arrows go, else
  // Home (up to the left) and Page Down (down to the right).
  ui::Key direction(int from, int to) {
    const auto holes = cursor().holes(cursorBoard());
    const int dx = holes[to - 1].left - holes[from - 1].left;
    const int dy = holes[to - 1].top - holes[from - 1].top;
    if (dy == 0) return dx < 0 ? ui::Key::Left : ui::Key::Right;
    if (dx == 0 || dx * dy < 0) return dy < 0 ? ui::Key::Up : ui::Key::Down;
    return dy < 0 ? ui::Key::Home : ui::Key::PageDown;
  }
  std::string ringName() {
    const ui::Overlay::Ring* r = ringShown();
    return r ? r->anchor->name() : "";
  }

  Outcome outcome() {
    Outcome o{
        gs().score, gs().stonesLeft, {}, {}, {}, rec.sound.played, work.read("data/score.dat")};
    for (int n = 1; n <= board().pegs; ++n) {
      const ui::Control& p = c(board().pegPrefix + std::to_string(n));
      o.pegs.push_back({p.left(), p.top(), p.visible()});
    }
    for (ui::Control* p : form().children())
      if (p->kind() == ui::Kind::Panel && p->visible()) o.panels.insert(p->name());
    for (const char* l : {"skore", "kameny", "aktual", "trscore", "crscore"})
      o.labels.push_back(label(l).caption());
    return o;
  }
};

TEST_P(WonByKeys, EndsAsTheMouseGameEnds) {
  playByMouse();
  ASSERT_TRUE(shown("saveok"));
  clickOn("saveok");
  const Outcome byMouse = outcome();

  // By the keys alone: each jump by Enter on the peg, the arrows to its hole
  // and Enter (Space on the Triangle), or by Enter on the peg and Shift with
  // the jump's direction.
  std::map<bool, int> presses;
  for (bool oneKey : {false, true}) {
    SCOPED_TRACE(oneKey ? "one-key jumps" : "jumps to the hole");
    rec.sound.played.clear();
    presses[oneKey] = playByKeys(oneKey);
    ASSERT_TRUE(shown("saveok"));
    key(ui::Key::Enter);
    ++presses[oneKey];
    const Outcome byKeys = outcome();
    EXPECT_EQ(byKeys, byMouse);
    EXPECT_EQ(byKeys.score, GetParam() == &kCrossBoard ? 2550 : 1650);
    EXPECT_EQ(byKeys.scoreFile, GetParam() == &kCrossBoard ? "0\r\n2550\r\n" : "1650\r\n0\r\n");
    EXPECT_FALSE(byKeys.panels.count("showscore"));
  }
  // The presses from the welcome panel to the stored score.
  EXPECT_LT(presses[true], presses[false]);
  RecordProperty("presses", presses[false]);
  RecordProperty("pressesWithOneKeyJumps", presses[true]);
  std::cout << board().startIcon << ": " << presses[false] << " presses, " << presses[true]
            << " with one-key jumps\n";
}

TEST_P(WonByKeys, TheScorePanelOfAWonGameTakesEnterOnItsDefault) {
  // Won by the mouse and by the keys, with the score to beat below the
  // game's and equal to it: Enter stores it, or closes the panel. The
  // keyboard player's focus shows on that button.
  for (bool byKeys : {false, true}) {
    for (bool beaten : {true, false}) {
      SCOPED_TRACE(std::string(beaten ? "storing offered" : "nothing to store") +
                   (byKeys ? ", by keys" : ", by the mouse"));
      const bool cross = GetParam() == &kCrossBoard;
      const std::string best = beaten ? "0" : cross ? "2550" : "1650";
      const std::string scores = cross ? "0\r\n" + best + "\r\n" : best + "\r\n0\r\n";
      if (byKeys)
        playByKeys(true, scores);
      else
        playByMouse(scores);
      ASSERT_TRUE(shown("showscore"));
      ASSERT_EQ(shown("saveok"), beaten);
      const char* button = beaten ? "saveok" : "Image23";
      if (byKeys) {
        EXPECT_EQ(ringName(), button);
      }
      // A click on the board first hides the ring; the keys stay the panel's.
      clickOn(hole(solution().back().second));
      tick();
      clicked.clear();
      key(ui::Key::Enter);
      EXPECT_EQ(clicked, Names{button});
      EXPECT_FALSE(shown("showscore"));
      EXPECT_EQ(work.read("data/score.dat"), cross ? "0\r\n2550\r\n" : "1650\r\n0\r\n");
    }
  }
}

// The faults of keys that acted behind an open panel: the sequences players
// met, played again.
TEST_F(FocusTest, APanelOpenKeepsTheBoardsKeysAndEnterStoresTheScore) {
  const auto waitForHint = [this] {
    while (win->hints().asking()) ASSERT_GT(rec.posted.waitAndRun(), 0u) << "no answer came";
  };
  // Some jumps of a winning line, the save-score button offering their
  // score, a click on a peg left of the panel (or none), H, Enter: the score
  // is stored and no jump played, wherever the hint's jump lies.
  for (std::size_t jumps = 4; jumps <= 12; ++jumps) {
    for (bool clickFirst : {true, false}) {
      SCOPED_TRACE(std::to_string(jumps) +
                   (clickFirst ? " jumps, a click on the board" : " jumps"));
      reopen();
      clickOn("Cross");
      tick();
      for (std::size_t j = 0; j < jumps; ++j) {
        clickOn("button" + std::to_string(testing_support::kCrossSolution[j].first));
        tick();
        clickOn("button" + std::to_string(testing_support::kCrossSolution[j].second));
        tick();
      }
      clickOn("uloz");
      tick();
      ASSERT_TRUE(shown("saveok"));
      if (clickFirst) clickAt(60, 200);  // hole 14 or the peg on it
      tick();
      const int pegs = gs().stonesLeft;
      key(letter('h'));
      waitForHint();
      tick();
      key(ui::Key::Enter);
      tick();
      EXPECT_EQ(gs().stonesLeft, pegs) << "a jump was played behind the panel";
      EXPECT_EQ(work.read("data/score.dat"), "0\r\n" + std::to_string(50 * jumps) + "\r\n");
      EXPECT_FALSE(shown("showscore"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, WonByKeys, ::testing::Values(&kCrossBoard, &kTriangleBoard),
                         [](const auto& info) { return std::string(info.param->startIcon); });

}  // namespace
