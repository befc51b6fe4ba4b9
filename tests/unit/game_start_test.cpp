// Starting a game: the two full resets ("New game", "Nová hra", the window's
// creation) and the two board choices, a start without a score file, and the
// counter font and the game cursor that every full reset applies.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "game/boards.h"
#include "game/start.h"
#include "window_fixture.h"

namespace {

using testing_support::WindowTest;

const char* const kPanels[] = {"showscore", "help", "best", "about", "sendonline", "welcome",
                               "level1",    "menubig"};

bool timerOn(ui::Form& f) { return f.findTimer("Timer1")->enabled(); }

class GameStart : public WindowTest {
 protected:
  bool crossPegsAtStart() {
    for (int n = 1; n <= game::kCrossPegs; ++n) {
      auto& peg = c("small" + std::to_string(n));
      game::Place p = game::crossPegStart(n);
      if (!peg.visible() || peg.left() != p.left || peg.top() != p.top) return false;
    }
    return true;
  }
  bool trianglePegsAtStart() {
    for (int n = 1; n <= game::kTrianglePegs; ++n) {
      auto& peg = c("smallb" + std::to_string(n));
      game::Place p = game::trianglePegStart(n);
      if (!peg.visible() || peg.left() != p.left || peg.top() != p.top) return false;
    }
    return true;
  }
  // Every peg parked hidden at (0, 0), as if taken off the board.
  void parkAllPegs() {
    for (int n = 1; n <= game::kCrossPegs; ++n) park(c("small" + std::to_string(n)));
    for (int n = 1; n <= game::kTrianglePegs; ++n) park(c("smallb" + std::to_string(n)));
  }
  static void park(ui::Control& peg) {
    peg.hide();
    peg.setLeft(0);
    peg.setTop(0);
  }
  // The handler of a control as a click would run it, whatever covers it.
  void fire(const std::string& name) { form().dispatch(c(name).onClick); }
};

// What a start leaves, measured against a game in the middle of everything:
// all panels open, pegs off the board, both boards with a selection, the
// monitor off, the labels in another font and a changed score file.
TEST_F(GameStart, EachStartDoesItsOwnSteps) {
  struct Row {
    const char* handler;
    bool triangleActiveBefore;
    bool newSound, closesAbout, readsFile, cursorAndFont, closesScorePanels;
    int stonesLeft;
    bool triangleShownAfter, hidesWelcome, crossPegsBack, trianglePegsBack;
    bool crossSelectionCleared, triangleSelectionCleared;
  };
  const Row rows[] = {
      // handler   tri?   snd    about  file   look   panels stones triAft welcome crossP triP  crossS triS
      {"newgame", false, false, false, true, true, true, 32, false, false, true, true, true, true},
      {"newgame", true, false, false, true, true, true, 14, true, false, true, true, true, true},
      {"novahra", false, true, true, true, true, true, 32, false, false, true, true, true, true},
      {"novahra", true, true, true, true, true, true, 14, true, false, true, true, true, true},
      {"Triangle", false, true, false, false, false, false, 14, true, true, false, true, false, true},
      {"Cross", true, true, false, false, false, false, 32, false, true, true, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.handler) + (r.triangleActiveBefore ? " on the Triangle" : " on the Cross"));
    for (const char* p : kPanels) c(p).show();
    c("level1").setVisible(r.triangleActiveBefore);
    parkAllPegs();
    c("bily").show();
    c("bily2").show();
    for (const char* name : game::kNumberLabels) label(name).setFontName("other");
    core::GameState& g = gs();
    g.undoAvailable = true;
    g.score = 777;
    g.stonesLeft = 5;
    g.crossScanIndex = 3;
    g.crossSelected = true;
    g.crossSelectedPeg = 7;
    g.triangleScanIndex = 4;
    g.triangleSelected = true;
    g.triangleSelectedPeg = 3;
    g.crossScanDone = g.triangleScanDone = true;
    g.crossDirection = 2;
    g.triangleDirection = 5;
    g.undoMovedName = "small9";
    form().findTimer("Timer1")->setEnabled(false);
    rec.sound.played.clear();
    const int cursorCalls = rec.cursors.calls;
    work.write("data/score.dat", "11\r\n22\r\n");
    auto& body = form().get<ui::ListBox>("body").lines;
    body = {"old"};

    fire(r.handler);

    EXPECT_TRUE(rec.errors.shown.empty());
    EXPECT_EQ(rec.sound.played, r.newSound ? std::vector<std::string>{"new"} : std::vector<std::string>{});
    EXPECT_EQ(c("about").visible(), !r.closesAbout);
    EXPECT_EQ(body, r.readsFile ? (std::vector<std::string>{"11", "22"}) : std::vector<std::string>{"old"});
    EXPECT_EQ(rec.cursors.calls, cursorCalls + (r.cursorAndFont ? 1 : 0));
    EXPECT_EQ(label("aktual").fontName(), r.cursorAndFont ? "thorazin" : "other");
    for (const char* p : {"showscore", "help", "best"}) EXPECT_EQ(c(p).visible(), !r.closesScorePanels) << p;
    EXPECT_TRUE(c("sendonline").visible());
    EXPECT_TRUE(c("menubig").visible());
    EXPECT_FALSE(g.undoAvailable);
    EXPECT_EQ(g.score, 0);
    EXPECT_EQ(g.stonesLeft, r.stonesLeft);
    EXPECT_EQ(c("level1").visible(), r.triangleShownAfter);
    EXPECT_EQ(c("welcome").visible(), !r.hidesWelcome);
    EXPECT_EQ(crossPegsAtStart(), r.crossPegsBack);
    EXPECT_EQ(trianglePegsAtStart(), r.trianglePegsBack);
    if (!r.crossPegsBack) {
      EXPECT_FALSE(c("small1").visible());
    }
    if (!r.trianglePegsBack) {
      EXPECT_FALSE(c("smallb1").visible());
    }
    EXPECT_EQ(g.crossSelected, !r.crossSelectionCleared);
    EXPECT_EQ(g.crossScanIndex, r.crossSelectionCleared ? 33 : 3);
    EXPECT_EQ(c("bily").visible(), !r.crossSelectionCleared);
    EXPECT_EQ(g.triangleSelected, !r.triangleSelectionCleared);
    EXPECT_EQ(g.triangleScanIndex, r.triangleSelectionCleared ? 15 : 4);
    EXPECT_EQ(c("bily2").visible(), !r.triangleSelectionCleared);
    EXPECT_TRUE(timerOn(form()));
    // Fields no start writes.
    EXPECT_EQ(g.crossSelectedPeg, 7);
    EXPECT_EQ(g.triangleSelectedPeg, 3);
    EXPECT_TRUE(g.crossScanDone);
    EXPECT_TRUE(g.triangleScanDone);
    EXPECT_EQ(g.crossDirection, 2);
    EXPECT_EQ(g.triangleDirection, 5);
    EXPECT_EQ(g.undoMovedName, "small9");
  }
}

TEST_F(GameStart, EveryBoardPictureAndMenuEntryIsWiredToItsStart) {
  const std::pair<const char*, bool> triangleAfter[] = {
      {"Image16", true}, {"Triangle", true}, {"Image14", true},
      {"Image17", false}, {"Cross", false}, {"Image15", false},
  };
  for (auto [name, triangle] : triangleAfter) {
    c("welcome").show();
    c("level1").setVisible(!triangle);
    fire(name);
    EXPECT_EQ(c("level1").visible(), triangle) << name;
    EXPECT_FALSE(c("welcome").visible()) << name;
    EXPECT_EQ(gs().stonesLeft, triangle ? 14 : 32) << name;
  }
  // Through the real hit test: the English entry is silent, the Czech one not.
  clickOn("Image2");
  rec.sound.played.clear();
  gs().score = 300;
  clickOn("newgame");
  EXPECT_EQ(gs().score, 0);
  EXPECT_TRUE(rec.sound.played.empty());
  clickOn("Image1");
  gs().score = 300;
  clickOn("novahra");
  EXPECT_EQ(gs().score, 0);
  EXPECT_EQ(rec.sound.played, std::vector<std::string>{"new"});
}

// Everything the full reset could change, to compare before and after.
struct Snapshot {
  std::vector<std::tuple<std::string, bool, int, int>> controls;
  std::vector<std::string> captions, fonts;
  std::vector<std::string> body;
  bool timer;
  std::string state;
  bool operator==(const Snapshot&) const = default;
};

std::string stateText(const core::GameState& g) {
  std::string s;
  for (std::int32_t v : {g.crossSelectedPeg, g.crossScanIndex, g.triangleSelectedPeg, g.triangleScanIndex,
                         g.crossDirection, g.triangleDirection, g.score, g.stonesLeft, g.undoMovedTop,
                         g.undoMovedLeft, g.undoRemovedTop, g.undoRemovedLeft})
    s += std::to_string(v) + ",";
  for (bool b : {g.crossSelected, g.crossScanDone, g.triangleSelected, g.triangleScanDone, g.undoAvailable})
    s += b ? "1" : "0";
  return s + "," + g.undoMovedName + "," + g.undoRemovedName;
}

class ResetDuringAGame : public GameStart {
 protected:
  Snapshot snapshot() {
    Snapshot s;
    std::vector<std::string> names = {"bily", "bily2", "showscore", "help", "best", "sendonline",
                                      "welcome", "level1", "menubig", "saveok"};
    for (int n = 1; n <= game::kCrossPegs; ++n) names.push_back("small" + std::to_string(n));
    for (int n = 1; n <= game::kTrianglePegs; ++n) names.push_back("smallb" + std::to_string(n));
    for (const auto& n : names) s.controls.emplace_back(n, c(n).visible(), c(n).left(), c(n).top());
    for (const char* n : game::kNumberLabels) {
      s.captions.push_back(label(n).caption());
      s.fonts.push_back(label(n).fontName());
    }
    s.body = form().get<ui::ListBox>("body").lines;
    s.timer = timerOn(form());
    s.state = stateText(gs());
    return s;
  }
};

TEST_F(ResetDuringAGame, AMissingScoreFileLeavesTheGameAsItWas) {
  for (const bool czech : {false, true}) {
    SCOPED_TRACE(czech ? "Nová hra" : "New game");
    fire("newgame");
    fire("Cross");
    clickOn("small15");
    clickOn("button17");  // small15 jumps over small16 into the centre
    ASSERT_EQ(gs().score, 50);
    clickOn("small5");  // a selection of the next jump
    tick();
    clickOn("uloz");  // the score panel open
    clickOn("info");  // and the about panel over it
    ASSERT_TRUE(c("about").visible());
    clickOn(czech ? "Image1" : "Image2");
    std::filesystem::remove(work.path() / "data/score.dat");
    rec.sound.played.clear();
    rec.errors.shown.clear();
    const int cursorCalls = rec.cursors.calls;
    const Snapshot before = snapshot();

    clickOn(czech ? "novahra" : "newgame");

    ASSERT_EQ(rec.errors.shown.size(), 1u);
    EXPECT_EQ(rec.errors.shown[0].text, "Cannot open file data/score.dat.");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(rec.cursors.calls, cursorCalls);
    // The Czech entry has already sounded and closed the about panel.
    EXPECT_EQ(c("about").visible(), !czech);
    EXPECT_EQ(rec.sound.played, czech ? std::vector<std::string>{"new"} : std::vector<std::string>{});
    c("about").hide();
    work.write("data/score.dat", "0\r\n0\r\n");
  }
}

class StartWithoutScoreFile : public GameStart {
 protected:
  std::string initialScores() const override { return ""; }
};

TEST_F(StartWithoutScoreFile, ShowsTheErrorThenTheWindowAsLaidOut) {
  ASSERT_EQ(rec.errors.shown.size(), 1u);
  EXPECT_EQ(rec.errors.shown[0].title, "tiberlund");
  EXPECT_EQ(rec.errors.shown[0].text, "Cannot open file data/score.dat.");
  EXPECT_FALSE(timerOn(form()));
  EXPECT_EQ(rec.cursors.calls, 0);
  EXPECT_TRUE(rec.fonts.added.empty());
  EXPECT_EQ(stateText(gs()), stateText(core::GameState{}));
  for (const char* n : game::kNumberLabels) {
    EXPECT_EQ(label(n).fontName(), "MS Sans Serif") << n;
    EXPECT_EQ(label(n).caption(), "00") << n;
  }
  EXPECT_TRUE(crossPegsAtStart());
  EXPECT_TRUE(trianglePegsAtStart());
  EXPECT_TRUE(c("welcome").visible());
  EXPECT_TRUE(c("menubig").visible());
  for (const char* p : {"showscore", "help", "best", "about", "sendonline", "level1"}) EXPECT_FALSE(c(p).visible()) << p;
  EXPECT_EQ(c("Cross").cursor(), ui::CursorShape::HandPoint);

  // The first board choice makes the game playable; cursor and font stay unset.
  clickOn("Cross");
  EXPECT_TRUE(timerOn(form()));
  EXPECT_EQ(gs().stonesLeft, 32);
  tick();
  EXPECT_EQ(label("kameny").caption(), "32");
  EXPECT_EQ(rec.cursors.calls, 0);
  EXPECT_EQ(label("kameny").fontName(), "MS Sans Serif");
  EXPECT_EQ(rec.errors.shown.size(), 1u);
}

// The font and the cursor of every full reset.

TEST_F(GameStart, TheSevenLabelsAskForTheGameFontKeepingTheirLook) {
  for (const char* n : game::kNumberLabels) {
    EXPECT_EQ(label(n).fontName(), "thorazin") << n;
    EXPECT_EQ(label(n).fontSize(), 16) << n;
    EXPECT_TRUE(label(n).bold()) << n;
  }
  // The font file is handed over only when it exists, once per full reset.
  EXPECT_TRUE(rec.fonts.added.empty());
  work.write("data/thorazin.ttf", "not really a font");
  win->create();
  clickOn("Cross");
  clickOn("novahra");
  EXPECT_EQ(rec.fonts.added, (std::vector<std::string>{"data/thorazin.ttf", "data/thorazin.ttf"}));
  std::filesystem::remove(work.path() / "data/thorazin.ttf");
  clickOn("novahra");
  EXPECT_EQ(rec.fonts.added.size(), 2u);
  EXPECT_EQ(label("skore").fontName(), "thorazin");
}

void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xff);
  s[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, std::size_t at, unsigned v) {
  put16(s, at, v & 0xffff);
  put16(s, at + 2, v >> 16);
}

// A 32 x 32 cursor, 32 bits a pixel with alpha, hotspot (5, 9): the upper-left
// pixel opaque red, the rest fully transparent.
std::string cursorFile() {
  const unsigned side = 32, colour = side * side * 4, mask = side * 4;
  std::string img(40 + colour + mask, '\0');
  put32(img, 0, 40);
  put32(img, 4, side);
  put32(img, 8, side * 2);
  put16(img, 12, 1);
  put16(img, 14, 32);
  const std::size_t topRow = 40 + (side - 1) * side * 4;  // rows run bottom-up
  img[topRow + 2] = static_cast<char>(0xff);
  img[topRow + 3] = static_cast<char>(0xff);
  std::string file(22, '\0');
  put16(file, 2, 2);
  put16(file, 4, 1);
  file[6] = static_cast<char>(side);
  file[7] = static_cast<char>(side);
  put16(file, 10, 5);
  put16(file, 12, 9);
  put32(file, 14, static_cast<unsigned>(img.size()));
  put32(file, 18, 22);
  return file + img;
}

TEST_F(GameStart, TheCursorFileBecomesTheCursorOverTheWholeWindow) {
  // The fixture's start had no cursor file: the standard arrow everywhere.
  EXPECT_EQ(rec.cursors.calls, 1);
  EXPECT_FALSE(rec.cursors.current.has_value());

  work.write("cursor.cur", cursorFile());
  win->create();
  ASSERT_EQ(rec.cursors.calls, 2);
  ASSERT_TRUE(rec.cursors.current.has_value());
  const ui::CursorImage& cur = *rec.cursors.current;
  EXPECT_EQ(cur.width, 32);
  EXPECT_EQ(cur.height, 32);
  EXPECT_EQ(cur.hotspotX, 5);
  EXPECT_EQ(cur.hotspotY, 9);
  ASSERT_EQ(cur.rgba.size(), 32u * 32u * 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(cur.rgba.begin(), cur.rgba.begin() + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(cur.rgba[4 + 3], 0);

  // A file that is no cursor: the arrow again, at the next full reset.
  work.write("cursor.cur", "no cursor at all");
  win->create();
  EXPECT_EQ(rec.cursors.calls, 3);
  EXPECT_FALSE(rec.cursors.current.has_value());
  // Under data/ it is not looked for.
  std::filesystem::remove(work.path() / "cursor.cur");
  work.write("data/cursor.cur", cursorFile());
  win->create();
  EXPECT_FALSE(rec.cursors.current.has_value());
}

}  // namespace
