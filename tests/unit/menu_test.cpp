// The menu: which panels each entry opens and closes, the Czech/English
// switch, the help pages, the about panel's links and quitting.
#include <string>
#include <vector>

#include "settings.h"
#include "window_fixture.h"

namespace {

using testing_support::WindowTest;

// The six panels of the menu, in the order of the rows' effect strings.
const char* const kSix[] = {"menubig", "help", "about", "showscore", "best", "sendonline"};

class Menu : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    clickOn("Cross");
  }
  // The panel of the window that holds a control (the control if it is one).
  ui::Control& outerPanel(ui::Control& ctl) {
    ui::Control* p = &ctl;
    while (p->parent() && p->parent() != &form()) p = p->parent();
    return *p;
  }
  bool reaches(const std::string& name) {
    ui::Control& ctl = c(name);
    return hitName(ctl.windowLeft() + ctl.width() / 2, ctl.windowTop() + ctl.height() / 2) == name;
  }
};

TEST_F(Menu, EachEntryShowsHidesOrTogglesItsPanels) {
  // S shows, H hides, T toggles, a blank leaves the panel as it was; the
  // columns follow kSix.
  struct Row {
    const char* control;
    bool english;
    const char* effects;
  };
  const Row rows[] = {
      {"menub", false, "T     "},     {"helps", true, " THHHH"},     {"napoveda", false, " THHHH"},
      {"Image7", false, " H    "},    {"info", false, " HTHHH"},     {"Image24", false, "  H   "},
      {"newgame", true, " H HH "},    {"novahra", false, " HHHH "},  {"hiscore", true, "   HSH"},
      {"hiskore", false, "   HSH"},   {"savescore", true, " H THH"}, {"uloz", false, " H THH"},
  };
  for (const Row& r : rows) {
    for (const bool allOpen : {false, true}) {
      SCOPED_TRACE(std::string(r.control) + (allOpen ? ", every panel open" : ", every panel shut"));
      clickOn(r.english ? "Image2" : "Image1");
      for (const char* p : kSix) c(p).setVisible(allOpen);
      ui::Control& holder = outerPanel(c(r.control));
      holder.show();
      // Shut whatever panel lies over the control, so that the click reaches it.
      for (int guard = 0; !reaches(r.control) && guard < 6; ++guard) {
        ui::Control* over = form().hitTest(c(r.control).windowLeft() + 2, c(r.control).windowTop() + 2);
        ASSERT_NE(over, nullptr);
        ui::Control& panel = outerPanel(*over);
        ASSERT_NE(&panel, &holder);
        panel.hide();
      }
      ASSERT_TRUE(reaches(r.control));
      bool before[6];
      for (int i = 0; i < 6; ++i) before[i] = c(kSix[i]).visible();

      clickOn(r.control);

      for (int i = 0; i < 6; ++i) {
        bool want = before[i];
        switch (r.effects[i]) {
          case 'S': want = true; break;
          case 'H': want = false; break;
          case 'T': want = !before[i]; break;
          default: break;
        }
        EXPECT_EQ(c(kSix[i]).visible(), want) << kSix[i];
      }
      EXPECT_TRUE(rec.errors.shown.empty());
    }
  }
}

TEST_F(Menu, TheHelpAndAboutPanelsReplaceEachOther) {
  clickOn("napoveda");
  clickOn("info");
  EXPECT_FALSE(c("help").visible());
  EXPECT_TRUE(c("about").visible());
  clickOn("napoveda");
  EXPECT_FALSE(c("about").visible());
  EXPECT_TRUE(c("help").visible());
  clickOn("napoveda");
  EXPECT_FALSE(c("help").visible());
  // About twice opens and closes it, the score panels staying shut.
  clickOn("info");
  clickOn("info");
  EXPECT_FALSE(c("about").visible());
  EXPECT_FALSE(c("showscore").visible());
  EXPECT_FALSE(c("best").visible());
}

TEST_F(Menu, HiScoreOpensUnderTheAboutPanelAndOverTheHelpPage) {
  ui::Control& best = c("best");
  const int x = best.windowLeft() + best.width() / 2, y = best.windowTop() + best.height() / 2;
  clickOn("info");
  clickOn("hiskore");
  EXPECT_TRUE(best.visible());
  EXPECT_TRUE(c("about").visible());
  EXPECT_EQ(&outerPanel(*form().hitTest(x, y)), &c("about"));
  clickOn("Image24");
  EXPECT_EQ(&outerPanel(*form().hitTest(x, y)), &best);

  clickOn("Image20");
  clickOn("napoveda");
  clickOn("hiskore");
  EXPECT_TRUE(c("help").visible());
  EXPECT_EQ(&outerPanel(*form().hitTest(x, y)), &best);
}

TEST_F(Menu, TheFlagsSwitchTheTenEntriesAndNothingElse) {
  // Whether each entry shows in English; Czech shows the opposite.
  const std::pair<const char*, bool> entries[] = {
      {"helps", true},  {"hiskore", false}, {"hiscore", true},   {"napoveda", false}, {"konec", false},
      {"newgame", true}, {"quit", true},    {"novahra", false},  {"savescore", true}, {"uloz", false},
  };
  // The help panel left at its English page.
  clickOn("napoveda");
  clickOn("Image10");
  clickOn("Image7");
  for (const char* flag : {"Image2", "Image1", "Image2", "Image2", "Image1", "Image1"}) {
    const bool english = std::string(flag) == "Image2";
    SCOPED_TRACE(std::string(flag) + " after the earlier flags");
    clickOn(flag);
    for (auto [name, inEnglish] : entries) EXPECT_EQ(c(name).visible(), inEnglish == english) << name;
    EXPECT_TRUE(c("info").visible());
    EXPECT_TRUE(c("helpen").visible());
    EXPECT_FALSE(c("helpcz").visible());
    EXPECT_FALSE(c("help").visible());
  }
}

TEST_F(Menu, TheHelpPageKeepsTheLanguageLastChosen) {
  EXPECT_TRUE(c("helpcz").visible());
  EXPECT_FALSE(c("helpen").visible());
  clickOn("napoveda");
  clickOn("Image10");
  EXPECT_TRUE(c("helpen").visible());
  EXPECT_FALSE(c("helpcz").visible());
  clickOn("Image7");
  clickOn("Image2");  // the menu's language does not touch it
  clickOn("helps");
  EXPECT_TRUE(shown("helpen"));
  clickOn("Image9");
  EXPECT_TRUE(shown("helpcz"));
  EXPECT_FALSE(c("helpen").visible());
}

TEST_F(Menu, TheAboutPanelsLogosOpenTheTwoSites) {
  EXPECT_FALSE(c("Image3").visible());
  clickOn("info");
  EXPECT_TRUE(shown("Image3"));
  clickOn("Image3");
  clickOn("Image5");
  EXPECT_EQ(rec.opener.opened,
            (std::vector<std::string>{settings::makerPageAddress, settings::publisherPageAddress}));
  EXPECT_TRUE(c("about").visible());
  // Once shown, the maker's logo stays.
  clickOn("Image24");
  clickOn("info");
  clickOn("info");
  EXPECT_TRUE(c("Image3").visible());
}

// With nothing on the desktop to open them, each link says so in a note,
// in the menu's language; the panels stay as they were.
TEST_F(Menu, ALinkThatCannotBeOpenedSaysSo) {
  rec.opener.fails = true;
  struct Case {
    const char* flag;
    const char* note;
  };
  for (const Case& k : {Case{"Image1", "Odkaz nelze otevřít"}, Case{"Image2", "Cannot open the link"}}) {
    SCOPED_TRACE(k.note);
    clickOn(k.flag);
    for (const char* link : {"Image3", "Image5"}) {
      c("about").show();
      c("Image3").show();
      const std::size_t notes = notesShown();
      clickOn(link);
      EXPECT_EQ(notesShown(), notes + 1) << link;
      EXPECT_EQ(lastNote(), k.note) << link;
      EXPECT_TRUE(c("about").visible());
    }
    c("about").hide();
    clickOn("Cross");
    clickOn(k.flag);
    clickOn(k.flag == std::string("Image1") ? "hiskore" : "hiscore");
    clickOn("Image21");
    clickOn("Image27");  // the sending form's question mark: the manual
    EXPECT_EQ(lastNote(), k.note);
    EXPECT_TRUE(c("sendonline").visible());
  }
  rec.opener.fails = false;
  const std::size_t notes = notesShown();
  clickOn("Image27");
  EXPECT_EQ(notesShown(), notes) << "a link the desktop opens shows no note";
}

TEST_F(Menu, TheMenuButtonHidesOnlyTheMenu) {
  clickOn("menub");
  EXPECT_FALSE(c("menubig").visible());
  EXPECT_FALSE(shown("novahra"));
  for (const char* n : {"Panel2", "uloz", "skore", "kameny", "small1", "menub"}) EXPECT_TRUE(shown(n)) << n;
  clickOn("menub");
  EXPECT_TRUE(shown("novahra"));
}

TEST_F(Menu, QuitAndKonecCloseTheWindow) {
  clickOn("konec");
  EXPECT_TRUE(form().closed());
}

TEST_F(Menu, TheEnglishQuitClosesTheWindow) {
  clickOn("Image2");
  clickOn("quit");
  EXPECT_TRUE(form().closed());
}

TEST_F(WindowTest, TheWelcomePanelsCloseButtonQuitsBeforeAnyGame) {
  EXPECT_FALSE(form().closed());
  clickOn("Image18");
  EXPECT_TRUE(form().closed());
}

}  // namespace
