// The score panel (save-score button, storing a beaten best score, closing)
// and the best-score panel, with what each failure of the score file leaves.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

using testing_support::WindowTest;

class ScorePanels : public WindowTest {
 protected:
  std::string initialScores() const override { return "1650\r\n2550\r\n"; }
  void SetUp() override {
    WindowTest::SetUp();
    clickOn("Cross");
  }
  std::vector<std::string>& body() { return form().get<ui::ListBox>("body").lines; }
  bool visible(const char* name) { return c(name).visible(); }
};

TEST_F(ScorePanels, TheSaveScoreButtonFillsAndTogglesThePanel) {
  c("best").show();
  c("sendonline").show();
  c("help").show();
  gs().score = 700;  // a running game: no bonus
  clickOn("uloz");
  EXPECT_TRUE(visible("showscore"));
  for (const char* p : {"best", "sendonline", "help"}) EXPECT_FALSE(visible(p)) << p;
  EXPECT_EQ(label("aktual").caption(), "700");
  EXPECT_EQ(label("trscore").caption(), "1650");
  EXPECT_EQ(label("crscore").caption(), "2550");
  EXPECT_FALSE(visible("saveok"));
  // Each click reads the file afresh, then closes or opens the panel.
  work.write("data/score.dat", "1\r\n2\r\n");
  clickOn("uloz");
  EXPECT_FALSE(visible("showscore"));
  EXPECT_EQ(label("crscore").caption(), "2");
  EXPECT_TRUE(visible("saveok"));
  clickOn("Image2");
  clickOn("savescore");
  EXPECT_TRUE(visible("showscore"));
  // Its close picture hides the panel and the store button.
  clickOn("Image23");
  EXPECT_FALSE(visible("showscore"));
  EXPECT_FALSE(visible("saveok"));
}

TEST_F(ScorePanels, StoringIsOfferedOnlyAboveTheActiveBoardsBest) {
  struct Case {
    const char* file;
    bool triangle;
    int score;
    bool offered;
  };
  const Case cases[] = {
      {"100\r\n200\r\n", false, 200, false},   // equal
      {"100\r\n200\r\n", false, 201, true},    // one point more
      {"100\r\n200\r\n", true, 100, false},
      {"100\r\n200\r\n", true, 101, true},
      {"100\r\n-5\r\n", false, -4, true},
      {"junk\r\n200\r\n", false, 250, true},   // the other board's line is only shown
      {"100\r\n 300\r\n", false, 301, true},   // a leading blank still converts
      {"100\r\n$FF\r\n", false, 255, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + " score " + std::to_string(k.score));
    work.write("data/score.dat", k.file);
    c("level1").setVisible(k.triangle);
    c("showscore").hide();
    gs().score = k.score;
    clickOn("uloz");
    EXPECT_TRUE(rec.errors.shown.empty());
    EXPECT_TRUE(visible("showscore"));
    EXPECT_EQ(visible("saveok"), k.offered);
  }
  EXPECT_EQ(label("trscore").caption(), "100");
  EXPECT_EQ(label("crscore").caption(), "$FF");
}

TEST_F(ScorePanels, StoringReplacesTheActiveBoardsLineAndKeepsTheRest) {
  work.write("data/score.dat", "1650\r\n900\nthird line\r\n");
  gs().score = 2550;
  clickOn("uloz");
  ASSERT_TRUE(visible("saveok"));
  clickOn("saveok");
  EXPECT_EQ(work.read("data/score.dat"), "1650\r\n2550\r\nthird line\r\n");
  EXPECT_FALSE(visible("saveok"));
  EXPECT_FALSE(visible("showscore"));
  // The best-score panel reads the file again and shows the new value.
  clickOn("hiskore");
  EXPECT_EQ(label("bestcr").caption(), "2550");
}

TEST_F(ScorePanels, SwitchingTheBoardBeforeStoringWritesTheNewBoardsLine) {
  clickOn("Image16");  // the Triangle
  gs().score = 1700;
  clickOn("uloz");
  ASSERT_TRUE(visible("saveok"));
  clickOn("Image17");  // back to the Cross: the score panel stays, the score is 0
  ASSERT_TRUE(visible("showscore"));
  ASSERT_EQ(gs().score, 0);
  clickOn("saveok");
  EXPECT_EQ(work.read("data/score.dat"), "1650\r\n1700\r\n");
}

TEST_F(ScorePanels, AWindows1250LineIsShownInItsLettersAndStoredBackByteForByte) {
  // "Řehoř" written by a Czech Windows editor, then 900 for the Cross.
  const std::string czech = "\xD8" "eho\xF8";
  work.write("data/score.dat", czech + "\r\n900\r\n" + czech + " again\r\n");
  gs().score = 1000;
  clickOn("uloz");
  EXPECT_EQ(label("trscore").caption(), "Řehoř");
  ASSERT_TRUE(visible("saveok"));
  EXPECT_EQ(body()[0], czech);  // the list keeps the bytes
  clickOn("saveok");
  EXPECT_EQ(work.read("data/score.dat"), czech + "\r\n1000\r\n" + czech + " again\r\n");
  clickOn("hiskore");
  EXPECT_EQ(label("besttr").caption(), "Řehoř");
  EXPECT_EQ(label("bestcr").caption(), "1000");
  // As the active board's line it is no integer, named as the label shows it.
  clickOn("Image16");
  clickOn("uloz");
  ASSERT_EQ(rec.errors.shown.size(), 1u);
  EXPECT_EQ(rec.errors.shown[0].text, "'Řehoř' is not a valid integer value.");
}

TEST_F(ScorePanels, AReadOnlyScoreFileIsNotReplaced) {
  gs().score = 3000;
  clickOn("uloz");
  const auto file = work.path() / "data/score.dat";
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  clickOn("saveok");
  ASSERT_EQ(rec.errors.shown.size(), 1u);
  EXPECT_EQ(rec.errors.shown[0].text, "Cannot create file data/score.dat.");
  EXPECT_EQ(work.read("data/score.dat"), "1650\r\n2550\r\n");
  EXPECT_EQ(body(), (std::vector<std::string>{"1650", "3000"}));
  EXPECT_TRUE(visible("saveok"));
  EXPECT_TRUE(visible("showscore"));
  // Once it can be written, another click stores it.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  clickOn("saveok");
  EXPECT_EQ(work.read("data/score.dat"), "1650\r\n3000\r\n");
  EXPECT_FALSE(visible("showscore"));
}

TEST_F(ScorePanels, AFailingFillStopsAtItsStep) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file
    const char* message;
    const char* trscore;
    const char* crscore;
    const char* aktual;
  };
  const Case cases[] = {
      {"missing", nullptr, "Cannot open file data/score.dat.", "00", "00", "00"},
      {"empty", "", "List index out of bounds (0)", "00", "00", "00"},
      {"one line", "900", "List index out of bounds (1)", "900", "00", "00"},
      {"empty Cross line", "900\r\n\r\n", "'' is not a valid integer value.", "900", "", "40"},
      {"blank after the digits", "900\r\n70 \r\n", "'70 ' is not a valid integer value.", "900", "70 ",
       "40"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (const char* n : {"trscore", "crscore", "aktual"}) label(n).setCaption("00");
    c("best").show();
    c("sendonline").show();
    c("help").show();
    c("showscore").hide();
    c("saveok").show();
    if (k.file)
      work.write("data/score.dat", k.file);
    else
      std::filesystem::remove(work.path() / "data/score.dat");
    rec.errors.shown.clear();
    gs().score = 40;
    clickOn("uloz");
    ASSERT_EQ(rec.errors.shown.size(), 1u);
    EXPECT_EQ(rec.errors.shown[0].text, k.message);
    EXPECT_EQ(label("trscore").caption(), k.trscore);
    EXPECT_EQ(label("crscore").caption(), k.crscore);
    EXPECT_EQ(label("aktual").caption(), k.aktual);
    EXPECT_TRUE(visible("saveok"));  // as it was
    EXPECT_FALSE(visible("best"));
    EXPECT_FALSE(visible("sendonline"));
    EXPECT_FALSE(visible("showscore"));  // no toggle
    EXPECT_TRUE(visible("help"));        // not reached
  }
}

TEST_F(ScorePanels, TheBestScorePanelShowsTheFileVerbatim) {
  work.write("data/score.dat", " 1500\n$10\n");
  c("showscore").show();
  c("sendonline").show();
  clickOn("hiskore");
  EXPECT_EQ(label("besttr").caption(), " 1500");
  EXPECT_EQ(label("bestcr").caption(), "$10");
  EXPECT_TRUE(visible("best"));
  EXPECT_FALSE(visible("showscore"));
  EXPECT_FALSE(visible("sendonline"));
  // A second click refreshes it and leaves it open.
  work.write("data/score.dat", "1\r\n2\r\n");
  clickOn("Image2");
  clickOn("hiscore");
  EXPECT_TRUE(visible("best"));
  EXPECT_EQ(label("bestcr").caption(), "2");
  // Its close picture hides it and the sending panel.
  c("sendonline").show();
  clickOn("Image20");
  EXPECT_FALSE(visible("best"));
  EXPECT_FALSE(visible("sendonline"));
}

TEST_F(ScorePanels, TheBestScorePanelStaysShutWhenTheFileFails) {
  struct Case {
    const char* file;  // nullptr: no file
    const char* message;
    const char* besttr;
  };
  const Case cases[] = {
      {nullptr, "Cannot open file data/score.dat.", "00"},
      {"777\r\n", "List index out of bounds (1)", "777"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    label("besttr").setCaption("00");
    c("best").hide();
    c("showscore").show();
    if (k.file)
      work.write("data/score.dat", k.file);
    else
      std::filesystem::remove(work.path() / "data/score.dat");
    rec.errors.shown.clear();
    clickOn("hiskore");
    ASSERT_EQ(rec.errors.shown.size(), 1u);
    EXPECT_EQ(rec.errors.shown[0].text, k.message);
    EXPECT_EQ(label("besttr").caption(), k.besttr);
    EXPECT_FALSE(visible("best"));
    EXPECT_TRUE(visible("showscore"));
  }
}

}  // namespace
