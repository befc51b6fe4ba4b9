// Speech on the real main window, through the recording speech service:
// what each action of a player makes the game say, in Czech and in English
// (a table), the name of every control that can take the focus, when a text
// cuts off the one before and when it follows it, the switch and the
// desktop's word on a screen reader, and a won Triangle stored by ear.
#include <functional>
#include <string>
#include <vector>

#include "app/spoken.h"
#include "board_fixture.h"

namespace {

using testing_support::kTriangleSolution;
using testing_support::WindowTest;
using Language = ui::Speech::Language;
using Mode = ui::Speech::Mode;

class SpeechTest : public WindowTest {
 public:
  using WindowTest::c;
  using WindowTest::work;
  void key(ui::Key k) { form().key(ui::KeyPress{k}); }
  void letter(char c) { form().key(ui::KeyPress{ui::Key::Letter, c}); }
  void ctrl(char c) { form().key(ui::KeyPress{ui::Key::Letter, c, false, true}); }
  void backTab() { form().key(ui::KeyPress{ui::Key::Tab, 0, true}); }
  void keys(std::initializer_list<ui::Key> ks) {
    for (ui::Key k : ks) key(k);
  }
  // A click through the window's dispatch, as the mouse's would be.
  void press(const std::string& name) { form().dispatch(c(name).onClick); }
  std::vector<std::string> said() { return rec.speech.take(); }
  // The English menu, by the English flag.
  void english() {
    press("Image2");
    said();
  }
  // Speech on, the Cross started and nothing said yet.
  void crossWithSpeech() {
    letter('v');
    keys({ui::Key::Right, ui::Key::Enter});
    tick();
    said();
  }
};

// One action of the table: done on the Cross with speech on, in the
// language of the run; the texts it makes the game say.
struct Action {
  const char* what;
  std::function<void(SpeechTest&)> act;
  std::vector<std::string> czech, english;
};

const std::string kJumpCz =
    "Skok z řádku 2, sloupce 4 na řádek 4, sloupec 4. Skóre 50, zbývá 31 kamenů.";
const std::string kJumpEn = "Jump from row 2, column 4 to row 4, column 4. Score 50, 31 pegs left.";

void jumpFrom5To17(SpeechTest& t) {
  t.keys({ui::Key::Up, ui::Key::Up, ui::Key::Up, ui::Key::Enter, ui::Key::Down, ui::Key::Down,
          ui::Key::Enter});
}

const Action kActions[] = {
    {"the first arrow: the hole under the cursor",
     [](SpeechTest& t) { t.key(ui::Key::Up); },
     {"Řádek 4, sloupec 4, prázdná díra."},
     {"Row 4, column 4, empty hole."}},
    {"arrows over the holes, one at the edge saying its hole again",
     [](SpeechTest& t) {
       t.keys({ui::Key::Up, ui::Key::Right, ui::Key::Right, ui::Key::Right, ui::Key::Right});
     },
     {"Řádek 4, sloupec 4, prázdná díra.", "Řádek 4, sloupec 5, kámen.",
      "Řádek 4, sloupec 6, kámen.", "Řádek 4, sloupec 7, kámen.", "Řádek 4, sloupec 7, kámen."},
     {"Row 4, column 4, empty hole.", "Row 4, column 5, peg.", "Row 4, column 6, peg.",
      "Row 4, column 7, peg.", "Row 4, column 7, peg."}},
    {"a peg chosen, then the cursor back on it",
     [](SpeechTest& t) {
       t.keys({ui::Key::Up, ui::Key::Up, ui::Key::Enter, ui::Key::Down, ui::Key::Up});
     },
     {"Řádek 4, sloupec 4, prázdná díra.", "Řádek 3, sloupec 4, kámen.",
      "Vybrán kámen: řádek 3, sloupec 4.", "Řádek 4, sloupec 4, prázdná díra.",
      "Řádek 3, sloupec 4, kámen, vybraný."},
     {"Row 4, column 4, empty hole.", "Row 3, column 4, peg.", "Peg chosen: row 3, column 4.",
      "Row 4, column 4, empty hole.", "Row 3, column 4, peg, selected."}},
    {"a jump, then the move back, then nothing more to take back",
     [](SpeechTest& t) {
       jumpFrom5To17(t);
       t.said();
       t.key(ui::Key::Backspace);
       t.key(ui::Key::Backspace);
     },
     {"Skok vrácen. Skóre 0, zbývá 32 kamenů.", "Není co vrátit."},
     {"Jump taken back. Score 0, 32 pegs left.", "Nothing to take back."}},
    {"the jump itself",
     [](SpeechTest& t) {
       t.keys(
           {ui::Key::Up, ui::Key::Up, ui::Key::Up, ui::Key::Enter, ui::Key::Down, ui::Key::Down});
       t.said();
       t.key(ui::Key::Enter);
     },
     {kJumpCz},
     {kJumpEn}},
    {"a click on a hole with no peg chosen",
     [](SpeechTest& t) {
       t.key(ui::Key::Up);
       t.said();
       t.key(ui::Key::Enter);
     },
     {"Nejdřív vyberte kámen."},
     {"Choose a peg first."}},
    {"a hole that is no jump's, and a chosen peg clicked again",
     [](SpeechTest& t) {
       t.keys({ui::Key::Up, ui::Key::Up, ui::Key::Enter, ui::Key::Down});
       t.said();
       t.keys({ui::Key::Enter, ui::Key::Up, ui::Key::Enter, ui::Key::Enter});
     },
     {"Sem skočit nelze, výběr zrušen.", "Řádek 3, sloupec 4, kámen.",
      "Vybrán kámen: řádek 3, sloupec 4.", "Výběr zrušen."},
     {"No jump there; choice dropped.", "Row 3, column 4, peg.", "Peg chosen: row 3, column 4.",
      "Choice dropped."}},
    {"the state on demand, with the chosen peg",
     [](SpeechTest& t) {
       jumpFrom5To17(t);
       t.keys({ui::Key::Up, ui::Key::Left, ui::Key::Enter});
       t.said();
       t.letter('i');
     },
     {"Cross. Skóre 50, zbývá 31 kamenů. Vybrán kámen: řádek 3, sloupec 3."},
     {"Cross. Score 50, 31 pegs left. Peg chosen: row 3, column 3."}},
    {"the score panel, with and without a new best, and the store",
     [](SpeechTest& t) {
       t.ctrl('s');
       t.key(ui::Key::Escape);
       jumpFrom5To17(t);
       t.said();
       t.ctrl('s');
       t.key(ui::Key::Enter);
     },
     {"Skóre 50. Nejlepší skóre: Triangle 0, Cross 0. Nový rekord: Enter ho uloží.",
      "Skóre uloženo."},
     {"Score 50. Best scores: Triangle 0, Cross 0. A new best: Enter stores it.", "Score stored."}},
    {"the score panel closed",
     [](SpeechTest& t) {
       t.ctrl('s');
       t.key(ui::Key::Escape);
     },
     {"Skóre 0. Nejlepší skóre: Triangle 0, Cross 0. Rekord desky nepřekonán.", "Zavřeno: skóre."},
     {"Score 0. Best scores: Triangle 0, Cross 0. Not above the board's best.", "Closed: score."}},
    {"the menu closed and opened",
     [](SpeechTest& t) {
       t.press("menub");
       t.press("menub");
     },
     {"Zavřeno: menu.", "Menu: Nová hra, Nápověda, Nejlepší skóre, O hře, Konec hry."},
     {"Closed: menu.", "Menu: New game, Help, Hi-score, About, Quit."}},
    {"the best scores and the sending form",
     [](SpeechTest& t) {
       t.press(t.c("hiskore").visible() ? "hiskore" : "hiscore");
       t.press("Image21");
     },
     {"Nejlepší skóre: Triangle 0, Cross 0.", app::sendPanelText(Language::Czech)},
     {"Best scores: Triangle 0, Cross 0.", app::sendPanelText(Language::English)}},
    {"the about panel",
     [](SpeechTest& t) { t.press("info"); },
     {app::aboutText(Language::Czech)},
     {app::aboutText(Language::English)}},
    {"the help in the language of its page, then closed",
     [](SpeechTest& t) {
       t.key(ui::Key::F1);
       t.press("Image10");
       t.key(ui::Key::Escape);
     },
     {app::helpText(Language::Czech), app::helpText(Language::English), "Zavřeno: nápověda."},
     {app::helpText(Language::Czech), app::helpText(Language::English), "Closed: help."}},
    {"a new game",
     [](SpeechTest& t) {
       jumpFrom5To17(t);
       t.said();
       t.key(ui::Key::F2);
     },
     {"Cross, nová hra, zbývá 32 kamenů."},
     {"Cross, new game, 32 pegs left."}},
    {"the Triangle's start, its holes and a jump",
     [](SpeechTest& t) {
       t.press("Image16");
       t.keys({ui::Key::Up, ui::Key::Down, ui::Key::Down, ui::Key::Enter, ui::Key::Up, ui::Key::Up,
               ui::Key::Enter});
     },
     {"Triangle, nová hra, zbývá 14 kamenů.", "Řádek 3, sloupec 2, prázdná díra.",
      "Řádek 4, sloupec 2, kámen.", "Řádek 5, sloupec 2, kámen.",
      "Vybrán kámen: řádek 5, sloupec 2.", "Řádek 4, sloupec 2, kámen.",
      "Řádek 3, sloupec 2, prázdná díra.",
      "Skok z řádku 5, sloupce 2 na řádek 3, sloupec 2. Skóre 50, zbývá 13 kamenů."},
     {"Triangle, new game, 14 pegs left.", "Row 3, column 2, empty hole.", "Row 4, column 2, peg.",
      "Row 5, column 2, peg.", "Peg chosen: row 5, column 2.", "Row 4, column 2, peg.",
      "Row 3, column 2, empty hole.",
      "Jump from row 5, column 2 to row 3, column 2. Score 50, 13 pegs left."}},
    {"the focus walked by keys: the menu by its name, back to the board by its hole",
     [](SpeechTest& t) {
       t.key(ui::Key::F10);
       t.key(ui::Key::Tab);
       for (int i = 0; i < 4; ++i) t.backTab();
     },
     {"Nová hra", "Nápověda", "Nová hra", "Menu", "Krok zpět", "Řádek 4, sloupec 4, prázdná díra."},
     {"New game", "Help", "New game", "Menu", "Move back", "Row 4, column 4, empty hole."}},
    {"an error box",
     [](SpeechTest& t) {
       std::filesystem::remove(t.work.path() / "data/score.dat");
       t.key(ui::Key::F2);
     },
     {"Chyba: Cannot open file data/score.dat."},
     {"Error: Cannot open file data/score.dat."}},
};

class SpeechTable : public SpeechTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SpeechTable, EachActionSaysItsTextsInTheMenusLanguageAndVoice) {
  const bool inEnglish = GetParam();
  for (const Action& a : kActions) {
    SCOPED_TRACE(a.what);
    closeWindow();
    rec.speech = {};
    work.write("data/score.dat", "0\r\n0\r\n");
    win = std::make_unique<app::MainWindow>(rec.services(), "tiberlund");
    win->create();
    crossWithSpeech();
    if (inEnglish) english();
    a.act(*this);
    tick();
    std::vector<std::string> texts;
    for (const auto& s : rec.speech.said) {
      texts.push_back(s.text);
      // Every text in the voice of the menu's language, but for a help page
      // in the other one.
      const bool helpPage = s.text.rfind("Nápověda.", 0) == 0 || s.text.rfind("Help.", 0) == 0;
      if (!helpPage) {
        EXPECT_EQ(s.language, inEnglish ? Language::English : Language::Czech) << s.text;
      }
    }
    EXPECT_EQ(texts, inEnglish ? a.english : a.czech);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SpeechTable, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "English" : "Czech"; });

// Every control that takes a click has a name in both languages; these are
// the names a player hears when it takes the focus.
TEST_F(SpeechTest, EveryClickableControlHasANameAndTheseAreThem) {
  struct Named {
    const char* control;
    const char* czech;
    const char* english;
    Language voice;  // of the Czech menu
  };
  const Named table[] = {
      {"novahra", "Nová hra", "New game", Language::Czech},
      {"helps", "Nápověda", "Help", Language::Czech},
      {"hiscore", "Nejlepší skóre", "Hi-score", Language::Czech},
      {"info", "O hře", "About", Language::Czech},
      {"konec", "Konec hry", "Quit", Language::Czech},
      {"Image1", "čeština", "čeština", Language::Czech},
      {"Image2", "English", "English", Language::English},
      {"Image10", "English", "English", Language::English},
      {"uloz", "Uložit aktuální skóre", "Save current score", Language::Czech},
      {"back2", "Krok zpět", "Move back", Language::Czech},
      {"Image23", "Zpět", "Back", Language::Czech},
      // The two close pictures 28 px apart: each says what it closes.
      {"Image20", "Zavřít nejlepší skóre", "Close the best scores", Language::Czech},
      {"Image26", "Zavřít odesílání", "Close the sending form", Language::Czech},
      {"saveok", "Uložit skóre", "Store the score", Language::Czech},
      {"Image18", "Konec hry", "Quit", Language::Czech},
      {"Image5", "Internet Tiberlund Publishing", "Internet Tiberlund Publishing", Language::Czech},
      {"name", "Přezdívka, pole pro text, přezdívka", "Nickname, edit box, přezdívka",
       Language::Czech},
      {"crosscheck", "Cross, zaškrtávací pole, zaškrtnuto", "Cross, check box, checked",
       Language::Czech},
      {"button1", "Řádek 1, sloupec 3, kámen.", "Row 1, column 3, peg.", Language::Czech},
      {"button17", "Řádek 4, sloupec 4, prázdná díra.", "Row 4, column 4, empty hole.",
       Language::Czech},
      {"small32", "Řádek 7, sloupec 5, kámen.", "Row 7, column 5, peg.", Language::Czech},
      {"buttonb5", "Řádek 3, sloupec 2, prázdná díra.", "Row 3, column 2, empty hole.",
       Language::Czech},
      {"smallb14", "Řádek 5, sloupec 5, kámen.", "Row 5, column 5, peg.", Language::Czech},
  };
  core::Context ctx{form(), gs()};
  for (const Named& n : table) {
    SCOPED_TRACE(n.control);
    const app::Utterance cz = app::controlName(ctx, c(n.control), Language::Czech);
    EXPECT_EQ(cz.text, n.czech);
    EXPECT_EQ(cz.language, n.voice);
    EXPECT_EQ(app::controlName(ctx, c(n.control), Language::English).text, n.english);
  }
  // The whole window: no control that takes a click goes unnamed.
  std::vector<ui::Control*> todo{&form()};
  while (!todo.empty()) {
    ui::Control* ctl = todo.back();
    todo.pop_back();
    for (ui::Control* child : ctl->children()) todo.push_back(child);
    if (!ctl->onClick && !ctl->focusable()) continue;
    for (Language l : {Language::Czech, Language::English})
      EXPECT_FALSE(app::controlName(ctx, *ctl, l).text.empty()) << ctl->name();
  }
}

TEST_F(SpeechTest, TheControlThatTakesTheFocusIsNamedWithItsTextOrState) {
  crossWithSpeech();
  press("hiskore");
  press("Image21");
  said();
  clickOn("mail");
  key(ui::Key::Tab);
  key(ui::Key::Tab);
  key(ui::Key::Space);
  EXPECT_EQ(said(), (std::vector<std::string>{"E-mail, pole pro text, váš e-mail",
                                              "Server SMTP, pole pro text, např. smtp.example.org",
                                              "Triangle, zaškrtávací pole, zaškrtnuto",
                                              "Triangle, zaškrtávací pole, nezaškrtnuto"}));
  // Each took the focus by a key of its own: each cut off the one before.
  for (const auto& s : rec.speech.said) EXPECT_EQ(s.mode, Mode::Interrupt);
}

TEST_F(SpeechTest, ATurnsFirstTextCutsOffTheOneBeforeTheRestAndTheNotesFollowIt) {
  crossWithSpeech();
  // A dead end: the jump is said first, its note after it, the note queued.
  const auto path = testing_support::pathToDeadEnd(game::Board::Cross);
  ASSERT_FALSE(path.empty());
  for (const auto& j : path) {
    clickOn("button" + std::to_string(j.from));
    clickOn("button" + std::to_string(j.to));
    tick();
  }
  ASSERT_GE(rec.speech.said.size(), 3u);
  const auto& last = rec.speech.said.back();
  const auto& jump = rec.speech.said[rec.speech.said.size() - 2];
  EXPECT_EQ(last.text, "Žádný další skok");
  EXPECT_EQ(last.mode, Mode::Queue);
  EXPECT_EQ(jump.text.rfind("Skok z ", 0), 0u) << jump.text;
  // The mouse's clicks begin turns too: every jump cut off the one before.
  EXPECT_EQ(jump.mode, Mode::Interrupt);
  said();
  // A note shown outside any handler is said soon after, on the window's thread.
  form().services().overlay->showNote("Skóre odesláno");
  EXPECT_TRUE(said().empty());
  rec.posted.run();
  EXPECT_EQ(said(), std::vector<std::string>{"Skóre odesláno"});
  EXPECT_EQ(notesShown(), 2u);  // and the window still shows both notes
}

TEST_F(SpeechTest, VSwitchesSpeechAndNothingIsSaidWhileItIsOff) {
  keys({ui::Key::Right, ui::Key::Enter, ui::Key::Up});
  letter('i');
  EXPECT_TRUE(rec.speech.said.empty());
  letter('v');
  EXPECT_EQ(said(), (std::vector<std::string>{"Řeč zapnuta.", "Cross. Skóre 0, zbývá 32 kamenů."}));
  letter('v');
  keys({ui::Key::Up, ui::Key::Enter});
  letter('i');
  EXPECT_EQ(said(), std::vector<std::string>{"Řeč vypnuta."});
}

TEST_F(SpeechTest, TheDesktopsScreenReaderTurnsSpeechOnAtTheStartUnlessThePlayerChose) {
  win->activate();
  ASSERT_EQ(rec.speech.asked, 1);
  rec.speech.answers[0](true);
  EXPECT_TRUE(said().empty());  // on the window's thread only
  rec.posted.run();
  EXPECT_EQ(said(), (std::vector<std::string>{"Řeč zapnuta.", app::welcomeText(Language::Czech)}));

  // No screen reader: off. One that answers after the player switched: too late.
  for (bool pressedV : {false, true}) {
    closeWindow();
    rec.speech = {};
    win = std::make_unique<app::MainWindow>(rec.services(), "tiberlund");
    win->create();
    win->activate();
    if (pressedV) letter('v');
    said();
    rec.speech.answers.at(0)(!pressedV ? false : true);
    rec.posted.run();
    EXPECT_EQ(win->speaker().on(), pressedV);
    EXPECT_TRUE(said().empty());
  }
}

TEST_F(SpeechTest, ATriangleWonAndStoredByEar) {
  letter('v');
  keys({ui::Key::Left, ui::Key::Enter});
  tick();
  for (const auto& [from, to] : kTriangleSolution) {
    clickOn("buttonb" + std::to_string(from));
    clickOn("buttonb" + std::to_string(to));
    tick();
  }
  const std::vector<std::string> end = said();
  ASSERT_GE(end.size(), 2u);
  EXPECT_EQ(end[end.size() - 2],
            "Skok z řádku 5, sloupce 1 na řádek 5, sloupec 3. Skóre 650, zbývá 1 kámen.");
  EXPECT_EQ(end.back(),
            "Vyhráli jste! Skóre 1650. Nejlepší skóre: Triangle 0, Cross 0. Nový rekord: Enter "
            "ho uloží.");
  EXPECT_EQ(rec.speech.said.size(), 0u);
  key(ui::Key::Enter);
  EXPECT_EQ(said(), std::vector<std::string>{"Skóre uloženo."});
  EXPECT_EQ(work.read("data/score.dat"), "1650\r\n0\r\n");
}

}  // namespace
