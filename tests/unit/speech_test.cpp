// Speech on the real main window, through the recording speech service:
// what each action of a player makes the game say, in Czech and in English
// (a table), each in its voice; the board read row by row and the jumps
// listed; the name of every control that can take the focus; the sending
// form by ear; when a text cuts off the one before and when it follows it;
// the switch and the desktop's word on a screen reader; a won Triangle stored
// by ear and a Cross whose every jump the list of jumps names.
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/spoken.h"
#include "board_fixture.h"

namespace {

using testing_support::kTriangleSolution;
using testing_support::WindowTest;
using Language = ui::Speech::Language;
using Mode = ui::Speech::Mode;

// The helpers drive the form as a player would, by key presses, typed letters and clicks, while
// the recording service keeps each text with its language and mode. A test usually calls said()
// after its setup to drop those texts, acts, and then compares what said() gives next.
class SpeechTest : public WindowTest {
 public:
  using WindowTest::c;
  using WindowTest::work;
  void key(ui::Key k) { form().key(ui::KeyPress{k}); }
  void letter(char c) { form().key(ui::KeyPress{ui::Key::Letter, c}); }
  // The third field of the key press is Shift and the fourth is Ctrl: here Shift is false and Ctrl
  // true, while backTab below sets Shift alone.
  void ctrl(char c) { form().key(ui::KeyPress{ui::Key::Letter, c, false, true}); }
  void backTab() { form().key(ui::KeyPress{ui::Key::Tab, 0, true}); }
  // The keys go out back to back with no tick between them, so each text must come from the key's
  // own handler.
  void keys(std::initializer_list<ui::Key> ks) {
    for (ui::Key k : ks) key(k);
  }
  // A click through the window's dispatch, as the mouse's would be.
  void press(const std::string& name) { form().dispatch(c(name).onClick); }
  // Empties the recorder and gives back the texts alone. A check on the mode or language of a text
  // has to read rec.speech.said before this call.
  std::vector<std::string> said() { return rec.speech.take(); }
  // The English menu, by the English flag.
  void english() {
    // The switch of language is itself spoken ("English."), so that text is dropped here and
    // doesn't show up in the caller's expectations.
    press("Image2");
    said();
  }
  // Speech on, the Cross started and nothing said yet.
  void crossWithSpeech() {
    // Works only from the welcome panel, where Right and Enter pick the Cross (Left and Enter pick
    // the Triangle). V comes first, so the tests start with speech on; its own "Řeč zapnuta." and
    // the start of the game are dropped at the end. The cursor has not been shown yet, so the
    // first arrow afterwards names the hole it stands on instead of moving.
    letter('v');
    keys({ui::Key::Right, ui::Key::Enter});
    tick();
    said();
  }
};

// One action of the table: done on the Cross with speech on, in the
// language of the run; the texts it makes the game say.
struct Action {
  // The two lists are complete and in order: a text too many, one missing or two swapped fails the
  // row. An act that needs some setup calls said() in its middle, so that only what follows is
  // compared.
  const char* what;
  std::function<void(SpeechTest&)> act;
  std::vector<std::string> czech, english;
};

// These two strings are copied into kActions while the globals are initialised. That happens in
// the order of their definitions, so they must stay above the table; below it, the table would
// copy strings not yet built.
const std::string kJumpCz =
    "Skok z řádku 2, sloupce 4 na řádek 4, sloupec 4. Skóre 50, zbývá 31 kolíčků.";
const std::string kJumpEn = "Jump from row 2, column 4 to row 4, column 4. Score 50, 31 pegs left.";

// The first Up only shows the cursor on hole 17, the second moves it to 10 and the third to 5.
// Enter chooses that peg, two Downs go back over 10 to 17, and the last Enter jumps. It relies on
// the cursor not having been shown before; otherwise the first Up would already move it and the
// path would end elsewhere.
void jumpFrom5To17(SpeechTest& t) {
  t.keys({ui::Key::Up, ui::Key::Up, ui::Key::Up, ui::Key::Enter, ui::Key::Down, ui::Key::Down,
          ui::Key::Enter});
}

// Each row runs in a window of its own with a fresh score file, so no row depends on one above it
// and new ones can go anywhere.
const Action kActions[] = {
    {"the first arrow: the hole under the cursor",
     [](SpeechTest& t) { t.key(ui::Key::Up); },
     {"Řádek 4, sloupec 4, prázdná díra."},
     {"Row 4, column 4, empty hole."}},
    {"arrows over the holes, and at the edge a word for it",
     [](SpeechTest& t) {
       // Six keys, six texts. The first Up shows the cursor at column 4 and three Rights take it
       // to column 7. The fourth Right finds the edge and leaves the cursor where it is, which the
       // last Up proves by landing on row 3, column 7.
       t.keys({ui::Key::Up, ui::Key::Right, ui::Key::Right, ui::Key::Right, ui::Key::Right,
               ui::Key::Up});
     },
     {"Řádek 4, sloupec 4, prázdná díra.", "Řádek 4, sloupec 5, kolíček.",
      "Řádek 4, sloupec 6, kolíček.", "Řádek 4, sloupec 7, kolíček.", "Okraj.",
      "Řádek 3, sloupec 7, kolíček."},
     {"Row 4, column 4, empty hole.", "Row 4, column 5, peg.", "Row 4, column 6, peg.",
      "Row 4, column 7, peg.", "Edge.", "Row 3, column 7, peg."}},
    {"a peg chosen, then the cursor back on it",
     [](SpeechTest& t) {
       // The cursor leaves the chosen peg and returns, because "selected" is part of a hole's text
       // only when the cursor arrives on it with the choice still in force.
       t.keys({ui::Key::Up, ui::Key::Up, ui::Key::Enter, ui::Key::Down, ui::Key::Up});
     },
     {"Řádek 4, sloupec 4, prázdná díra.", "Řádek 3, sloupec 4, kolíček.",
      "Vybrán kolíček: řádek 3, sloupec 4.", "Řádek 4, sloupec 4, prázdná díra.",
      "Řádek 3, sloupec 4, kolíček, vybraný."},
     {"Row 4, column 4, empty hole.", "Row 3, column 4, peg.", "Peg chosen: row 3, column 4.",
      "Row 4, column 4, empty hole.", "Row 3, column 4, peg, selected."}},
    {"a jump, then the move back, then nothing more to take back",
     [](SpeechTest& t) {
       // One jump gives exactly one move to take back: the first Backspace returns the score from
       // 50 to 0 and the pegs from 31 to 32, and the second finds nothing left.
       jumpFrom5To17(t);
       t.said();
       t.key(ui::Key::Backspace);
       t.key(ui::Key::Backspace);
     },
     {"Skok vrácen. Skóre 0, zbývá 32 kolíčků.", "Není co vrátit."},
     {"Jump taken back. Score 0, 32 pegs left.", "Nothing to take back."}},
    {"the jump itself",
     [](SpeechTest& t) {
       // The keys of jumpFrom5To17 without the last Enter. Holding that one back lets said() drop
       // the walk and the choice, so the jump's text stands alone.
       t.keys(
           {ui::Key::Up, ui::Key::Up, ui::Key::Up, ui::Key::Enter, ui::Key::Down, ui::Key::Down});
       t.said();
       t.key(ui::Key::Enter);
     },
     {kJumpCz},
     {kJumpEn}},
    {"a click on a hole with no peg chosen",
     [](SpeechTest& t) {
       // The cursor appears on hole 17, which is empty at the start, so Enter has neither a peg to
       // choose nor a jump to finish.
       t.key(ui::Key::Up);
       t.said();
       t.key(ui::Key::Enter);
     },
     {"Nejdřív vyberte kolíček."},
     {"Choose a peg first."}},
    {"a hole that is no jump's, and a chosen peg clicked again",
     [](SpeechTest& t) {
       // Hole 10 is chosen and the cursor goes down to its neighbour 17. A jump needs a distance
       // of two, so Enter there drops the choice. Back on 10 the peg is named without "selected",
       // which shows that the choice is really gone; the next Enter chooses it and the one after
       // drops it again.
       t.keys({ui::Key::Up, ui::Key::Up, ui::Key::Enter, ui::Key::Down});
       t.said();
       t.keys({ui::Key::Enter, ui::Key::Up, ui::Key::Enter, ui::Key::Enter});
     },
     {"Sem skočit nelze, výběr zrušen.", "Řádek 3, sloupec 4, kolíček.",
      "Vybrán kolíček: řádek 3, sloupec 4.", "Výběr zrušen."},
     {"No jump there; choice dropped.", "Row 3, column 4, peg.", "Peg chosen: row 3, column 4.",
      "Choice dropped."}},
    {"the state on demand, with the cursor and the chosen peg",
     [](SpeechTest& t) {
       // The jump leaves the cursor on row 4, column 4. Up, Left and Enter choose the peg at row
       // 3, column 3, and Down moves on to row 4, column 3. Cursor and chosen peg are thus in
       // different places, and mixing them up would show in the text.
       jumpFrom5To17(t);
       t.keys({ui::Key::Up, ui::Key::Left, ui::Key::Enter, ui::Key::Down});
       t.said();
       t.letter('i');
     },
     {"Kříž, skóre 50, zbývá 31 kolíčků. Kurzor: řádek 4, sloupec 3. Vybrán kolíček: řádek 3, "
      "sloupec 3."},
     {"Cross, score 50, 31 pegs left. Cursor: row 4, column 3. Peg chosen: row 3, column 3."}},
    {"the board read row by row, and the jumps possible, at the start",
     [](SpeechTest& t) {
       // With only the centre empty, row 4 splits into two runs, 1 to 3 and 5 to 7, and all four
       // jumps end in that one hole.
       t.letter('r');
       t.letter('j');
     },
     {"Kříž, zbývá 32 kolíčků. Řádek 1: 3 až 5. Řádek 2: 3 až 5. Řádek 3: 1 až 7. Řádek 4: 1 "
      "až 3, 5 až 7. Řádek 5: 1 až 7. Řádek 6: 3 až 5. Řádek 7: 3 až 5.",
      "4 skoky. Z řádku 2, sloupce 4 přes řádek 3, sloupec 4 na řádek 4, sloupec 4. Z řádku "
      "4, sloupce 2 přes řádek 4, sloupec 3 na řádek 4, sloupec 4. Z řádku 4, sloupce 6 přes "
      "řádek 4, sloupec 5 na řádek 4, sloupec 4. Z řádku 6, sloupce 4 přes řádek 5, sloupec 4 "
      "na řádek 4, sloupec 4."},
     {"Cross, 32 pegs left. Row 1: 3 to 5. Row 2: 3 to 5. Row 3: 1 to 7. Row 4: 1 to 3, 5 to "
      "7. Row 5: 1 to 7. Row 6: 3 to 5. Row 7: 3 to 5.",
      "4 jumps. From row 2, column 4 over row 3, column 4 to row 4, column 4. From row 4, "
      "column 2 over row 4, column 3 to row 4, column 4. From row 4, column 6 over row 4, "
      "column 5 to row 4, column 4. From row 6, column 4 over row 5, column 4 to row 4, "
      "column 4."}},
    {"the board read row by row, and the jumps possible, after a jump",
     [](SpeechTest& t) {
       // Holes 5 and 10 are now empty. Row 2 keeps columns 3 and 5, which are said singly since
       // they form no run. Three jumps lead into hole 10 and none into 5: its row has just three
       // holes with 5 in the middle, and the hole below it is empty.
       jumpFrom5To17(t);
       t.said();
       t.letter('r');
       t.letter('j');
     },
     {"Kříž, zbývá 31 kolíčků. Řádek 1: 3 až 5. Řádek 2: 3, 5. Řádek 3: 1 až 3, 5 až 7. "
      "Řádek 4: 1 až 7. Řádek 5: 1 až 7. Řádek 6: 3 až 5. Řádek 7: 3 až 5.",
      "3 skoky. Z řádku 3, sloupce 2 přes řádek 3, sloupec 3 na řádek 3, sloupec 4. Z řádku "
      "3, sloupce 6 přes řádek 3, sloupec 5 na řádek 3, sloupec 4. Z řádku 5, sloupce 4 přes "
      "řádek 4, sloupec 4 na řádek 3, sloupec 4."},
     {"Cross, 31 pegs left. Row 1: 3 to 5. Row 2: 3, 5. Row 3: 1 to 3, 5 to 7. Row 4: 1 to 7. "
      "Row 5: 1 to 7. Row 6: 3 to 5. Row 7: 3 to 5.",
      "3 jumps. From row 3, column 2 over row 3, column 3 to row 3, column 4. From row 3, "
      "column 6 over row 3, column 5 to row 3, column 4. From row 5, column 4 over row 4, "
      "column 4 to row 3, column 4."}},
    {"the music and the sound effects switched off and on",
     [](SpeechTest& t) {
       // Both sounds are on in a new window, so the first press of each letter switches off and
       // the second switches on.
       for (char c : {'m', 's', 'm', 's'}) t.letter(c);
     },
     {"Hudba vypnuta.", "Zvukové efekty vypnuty.", "Hudba zapnuta.", "Zvukové efekty zapnuty."},
     {"Music off.", "Sound effects off.", "Music on.", "Sound effects on."}},
    {"the score panel, with and without a new best, and the store",
     [](SpeechTest& t) {
       // The panel is first opened and closed at score 0, and its texts are dropped. What is
       // compared is the second opening, after a jump has made the score 50, and then the store by
       // Enter.
       t.ctrl('s');
       t.key(ui::Key::Escape);
       jumpFrom5To17(t);
       t.said();
       t.ctrl('s');
       t.key(ui::Key::Enter);
     },
     {"Skóre 50, nový rekord: Enter ho uloží. Nejlepší skóre: Trojúhelník 0, Kříž 0.",
      "Skóre uloženo."},
     {"Score 50, a new best: Enter stores it. Best scores: Triangle 0, Cross 0.", "Score stored."}},
    {"the score panel closed",
     [](SpeechTest& t) {
       // Score and best are both 0 here: an equal score doesn't count as a new best, it has to be
       // higher.
       t.ctrl('s');
       t.key(ui::Key::Escape);
     },
     {"Skóre 0, rekord desky nepřekonán. Nejlepší skóre: Trojúhelník 0, Kříž 0.",
      "Zavřeno: skóre."},
     {"Score 0, not above the board's best. Best scores: Triangle 0, Cross 0.", "Closed: score."}},
    {"the menu closed and opened",
     [](SpeechTest& t) {
       // One control both closes and opens the menu. It is open when the Cross starts, so the
       // first press closes it.
       t.press("menub");
       t.press("menub");
     },
     {"Zavřeno: menu.", "Menu: Nová hra, Nápověda, Nejlepší skóre, O hře, Konec hry."},
     {"Closed: menu.", "Menu: New game, Help, Hi-score, About, Quit."}},
    {"the best scores and the sending form",
     [](SpeechTest& t) {
       // Both controls lead to the best scores. press() runs the handler without looking at
       // visibility, so the row picks the one a player could really click.
       t.press(t.c("hiskore").visible() ? "hiskore" : "hiscore");
       t.press("Image21");
     },
     {"Nejlepší skóre: Trojúhelník 0, Kříž 0.", app::sendPanelText(Language::Czech)},
     {"Best scores: Triangle 0, Cross 0.", app::sendPanelText(Language::English)}},
    {"the about panel",
     [](SpeechTest& t) { t.press("info"); },
     {app::aboutText(Language::Czech)},
     {app::aboutText(Language::English)}},
    {"the help in the language of its page, then closed",
     [](SpeechTest& t) {
       // F1 opens the Czech page even under the English menu, and Image10 turns to the English
       // one. The pages are therefore the same in both lists, and only the closing words follow
       // the menu's language.
       t.key(ui::Key::F1);
       t.press("Image10");
       t.key(ui::Key::Escape);
     },
     {app::helpText(Language::Czech), app::helpText(Language::English), "Zavřeno: nápověda."},
     {app::helpText(Language::Czech), app::helpText(Language::English), "Closed: help."}},
    {"a new game",
     [](SpeechTest& t) {
       // A jump comes first so that the new game has something to undo: the count has to go from
       // 31 back to 32.
       jumpFrom5To17(t);
       t.said();
       t.key(ui::Key::F2);
     },
     {"Kříž, nová hra, zbývá 32 kolíčků."},
     {"Cross, new game, 32 pegs left."}},
    {"the Triangle's start, its holes and a jump",
     [](SpeechTest& t) {
       // On the Triangle the cursor first shows on the empty hole 5, at row 3, column 2. Two Downs
       // reach hole 12 at row 5, and from there the jump goes over 8 back into 5.
       t.press("Image16");
       t.keys({ui::Key::Up, ui::Key::Down, ui::Key::Down, ui::Key::Enter, ui::Key::Up, ui::Key::Up,
               ui::Key::Enter});
     },
     {"Trojúhelník, nová hra, zbývá 14 kolíčků.", "Řádek 3, sloupec 2, prázdná díra.",
      "Řádek 4, sloupec 2, kolíček.", "Řádek 5, sloupec 2, kolíček.",
      "Vybrán kolíček: řádek 5, sloupec 2.", "Řádek 4, sloupec 2, kolíček.",
      "Řádek 3, sloupec 2, prázdná díra.",
      "Skok z řádku 5, sloupce 2 na řádek 3, sloupec 2. Skóre 50, zbývá 13 kolíčků."},
     {"Triangle, new game, 14 pegs left.", "Row 3, column 2, empty hole.", "Row 4, column 2, peg.",
      "Row 5, column 2, peg.", "Peg chosen: row 5, column 2.", "Row 4, column 2, peg.",
      "Row 3, column 2, empty hole.",
      "Jump from row 5, column 2 to row 3, column 2. Score 50, 13 pegs left."}},
    {"the focus walked by keys: the menu by its name, back to the board by its hole",
     [](SpeechTest& t) {
       // F10 lands on "New game" and Tab goes on to "Help". The four steps back pass "New game",
       // "Menu" and "Move back" before they reach the board, which names the hole under its cursor
       // rather than itself.
       t.key(ui::Key::F10);
       t.key(ui::Key::Tab);
       for (int i = 0; i < 4; ++i) t.backTab();
     },
     {"Nová hra", "Nápověda", "Nová hra", "Menu", "Krok zpět", "Řádek 4, sloupec 4, prázdná díra."},
     {"New game", "Help", "New game", "Menu", "Move back", "Row 4, column 4, empty hole."}},
    {"the Triangle read row by row, and its jumps",
     [](SpeechTest& t) {
       t.press("Image16");
       t.said();
       t.letter('r');
       t.letter('j');
     },
     {"Trojúhelník, zbývá 14 kolíčků. Řádek 1: 1. Řádek 2: 1, 2. Řádek 3: 1, 3. Řádek 4: 1 až "
      "4. Řádek 5: 1 až 5.",
      "2 skoky. Z řádku 5, sloupce 2 přes řádek 4, sloupec 2 na řádek 3, sloupec 2. Z řádku "
      "5, sloupce 4 přes řádek 4, sloupec 3 na řádek 3, sloupec 2."},
     {"Triangle, 14 pegs left. Row 1: 1. Row 2: 1, 2. Row 3: 1, 3. Row 4: 1 to 4. Row 5: 1 to "
      "5.",
      "2 jumps. From row 5, column 2 over row 4, column 2 to row 3, column 2. From row 5, "
      "column 4 over row 4, column 3 to row 3, column 2."}},
    {"an error box: its text and its OK in the English voice, and its closing",
     [](SpeechTest& t) {
       // With the score file gone, the new game fails to open it and the error box comes up. The
       // file is written anew before each row, so its loss stays within this one.
       std::filesystem::remove(t.work.path() / "data/score.dat");
       t.key(ui::Key::F2);
     },
     {"Error: Cannot open file data/score.dat.", "OK", "Zavřeno: chybové hlášení."},
     {"Error: Cannot open file data/score.dat.", "OK", "Closed: error box."}},
};

// The voice a text of the table goes out with: the menu's, but for a help
// page (its own) and the error box's texts (English).
Language voiceOf(const std::string& text, Language menu) {
  // The colon matters: the menu's captions "Nápověda" and "Help", heard when they take the focus,
  // don't match these prefixes and keep the menu's voice, while the help pages begin with the word
  // and a colon.
  if (text.rfind("Nápověda:", 0) == 0) return Language::Czech;
  if (text.rfind("Help:", 0) == 0 || text.rfind("Error: ", 0) == 0 || text == "OK")
    return Language::English;
  return menu;
}

// The parameter is true for the run with the English menu and false for the Czech one.
class SpeechTable : public SpeechTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SpeechTable, EachActionSaysItsTextsInTheMenusLanguageAndVoice) {
  const bool inEnglish = GetParam();
  for (const Action& a : kActions) {
    SCOPED_TRACE(a.what);
    // The old window goes before the recorder is reset, so nothing it says while closing is
    // counted for the next row. The score file is written before the new window is made, since a
    // row may have stored a score or removed the file.
    closeWindow();
    rec.speech = {};
    work.write("data/score.dat", "0\r\n0\r\n");
    win = std::make_unique<app::MainWindow>(rec.services(), "tiberlund");
    win->create();
    crossWithSpeech();
    // Only after the Cross has been started, so that every row begins from the same state in both
    // languages.
    if (inEnglish) english();
    a.act(*this);
    tick();
    std::vector<std::string> texts;
    // Read directly instead of through said(), because that would throw away the language, which
    // is checked here for each text.
    for (const auto& s : rec.speech.said) {
      texts.push_back(s.text);
      EXPECT_EQ(s.language, voiceOf(s.text, inEnglish ? Language::English : Language::Czech))
          << s.text;
    }
    EXPECT_EQ(texts, inEnglish ? a.english : a.czech);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SpeechTable, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "English" : "Czech"; });

// Every control that takes a click has a name in both languages; these are
// the names a player hears when it takes the focus.
TEST_F(SpeechTest, EveryClickableControlHasANameAndTheseAreThem) {
  // `voice` is compared for the Czech menu only. Names in a foreign tongue keep their own voice
  // there: "English" is spoken in English although the menu around it is Czech.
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
      {"Image23", "Zavřít", "Close", Language::Czech},
      // The two close pictures 28 px apart: each says what it closes.
      {"Image20", "Zavřít nejlepší skóre", "Close the best scores", Language::Czech},
      {"Image26", "Zavřít odesílání", "Close the sending form", Language::Czech},
      {"Image16", "Trojúhelník", "Triangle", Language::Czech},
      {"Image15", "Kříž", "Cross", Language::Czech},
      {"saveok", "Uložit skóre", "Store the score", Language::Czech},
      {"Image18", "Konec hry", "Quit", Language::Czech},
      {"Image5", "Internet Tiberlund Publishing", "Internet Tiberlund Publishing", Language::Czech},
      {"name", "Přezdívka, pole pro text, obsahuje ukázkový text: přezdívka",
       "Nickname, edit box, holds its sample text: nickname", Language::Czech},
      {"smtp", "Server SMTP, pole pro text, obsahuje ukázkový text: např. smtp.example.org",
       "SMTP server, edit box, holds its sample text: for example smtp.example.org",
       Language::Czech},
      {"crosscheck", "Kříž, zaškrtávací pole, zaškrtnuto", "Cross, check box, checked",
       Language::Czech},
      {"button1", "Řádek 1, sloupec 3, kolíček.", "Row 1, column 3, peg.", Language::Czech},
      {"button17", "Řádek 4, sloupec 4, prázdná díra.", "Row 4, column 4, empty hole.",
       Language::Czech},
      {"small32", "Řádek 7, sloupec 5, kolíček.", "Row 7, column 5, peg.", Language::Czech},
      {"buttonb5", "Řádek 3, sloupec 2, prázdná díra.", "Row 3, column 2, empty hole.",
       Language::Czech},
      {"smallb14", "Řádek 5, sloupec 5, kolíček.", "Row 5, column 5, peg.", Language::Czech},
  };
  // The names are asked for directly, without speech switched on or any focus moved. That way the
  // controls of both boards and of closed panels can be checked in one window, with the pegs as
  // they stand at the start.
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
    // Children are put on the list before the skip below: a panel that takes neither a click nor
    // the focus can still hold controls that do.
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
  // The click gives the focus to the e-mail box, and two Tabs lead to the server box and then to
  // the Triangle's check box. Space changes that box without moving the focus, so its name is said
  // a second time with the new state.
  clickOn("mail");
  key(ui::Key::Tab);
  key(ui::Key::Tab);
  key(ui::Key::Space);
  EXPECT_EQ(said(),
            (std::vector<std::string>{
                "E-mail, pole pro text, obsahuje ukázkový text: váš e-mail",
                "Server SMTP, pole pro text, obsahuje ukázkový text: např. smtp.example.org",
                "Trojúhelník, zaškrtávací pole, zaškrtnuto",
                "Trojúhelník, zaškrtávací pole, nezaškrtnuto"}));
  // Each took the focus by a key of its own: each cut off the one before.
  for (const auto& s : rec.speech.said) EXPECT_EQ(s.mode, Mode::Interrupt);
}

TEST_F(SpeechTest, ATurnsFirstTextCutsOffTheOneBeforeTheRestAndTheNotesFollowIt) {
  crossWithSpeech();
  // A dead end: the jump is said first, its note after it, the note queued.
  const auto path = testing_support::pathToDeadEnd(game::Board::Cross);
  // An empty path would leave the loop idle and the checks below would look at the wrong texts.
  ASSERT_FALSE(path.empty());
  for (const auto& j : path) {
    clickOn("button" + std::to_string(j.from));
    clickOn("button" + std::to_string(j.to));
    tick();
  }
  // Guards the access to the last two entries. Both are taken by reference from the recorder's
  // list, so they must be checked before said() empties it.
  ASSERT_GE(rec.speech.said.size(), 3u);
  const auto& last = rec.speech.said.back();
  const auto& jump = rec.speech.said[rec.speech.said.size() - 2];
  EXPECT_EQ(last.text, "Žádný další skok");
  EXPECT_EQ(last.mode, Mode::Queue);
  // Only the beginning is compared, as the holes of the last jump depend on the path that was
  // found.
  EXPECT_EQ(jump.text.rfind("Skok z ", 0), 0u) << jump.text;
  // The mouse's clicks begin turns too: every jump cut off the one before.
  EXPECT_EQ(jump.mode, Mode::Interrupt);
  said();
  // A note shown outside any handler is said soon after, on the window's thread.
  form().services().overlay->showNote("Skóre odesláno");
  // Nothing may come out yet: the text waits among the posted tasks until the next line runs them.
  EXPECT_TRUE(said().empty());
  rec.posted.run();
  EXPECT_EQ(said(), std::vector<std::string>{"Skóre odesláno"});
  EXPECT_EQ(notesShown(), 2u);  // and the window still shows both notes
}

TEST_F(SpeechTest, VSwitchesSpeechAndNothingIsSaidWhileItIsOff) {
  // Played with speech off: the game starts and the cursor is shown, all in silence. The state
  // read after V names row 4, column 4, so the cursor was followed all the same.
  keys({ui::Key::Right, ui::Key::Enter, ui::Key::Up});
  letter('i');
  EXPECT_TRUE(rec.speech.said.empty());
  letter('v');
  EXPECT_EQ(said(),
            (std::vector<std::string>{
                "Řeč zapnuta.", "Kříž, skóre 0, zbývá 32 kolíčků. Kurzor: řádek 4, sloupec 4."}));
  letter('v');
  keys({ui::Key::Up, ui::Key::Enter});
  letter('i');
  EXPECT_EQ(said(), std::vector<std::string>{"Řeč vypnuta."});
}

TEST_F(SpeechTest, TheDesktopsScreenReaderTurnsSpeechOnAtTheStartUnlessThePlayerChose) {
  win->activate();
  // The desktop is asked exactly once when the window is activated. The answer arrives through a
  // callback, which the test calls by hand on the next line to choose its moment.
  ASSERT_EQ(rec.speech.asked, 1);
  rec.speech.answers[0](true);
  EXPECT_TRUE(said().empty());  // on the window's thread only
  rec.posted.run();
  // The welcome panel in both its languages, each in its own voice.
  ASSERT_EQ(rec.speech.said.size(), 3u);
  EXPECT_EQ(rec.speech.said[1].text.rfind("Vyberte hru: ", 0), 0u);
  EXPECT_EQ(rec.speech.said[1].language, Language::Czech);
  EXPECT_EQ(rec.speech.said[2].text.rfind("Choose the game: ", 0), 0u);
  EXPECT_EQ(rec.speech.said[2].language, Language::English);
  // Comes last because it empties the list whose languages were just read.
  EXPECT_EQ(said(), (std::vector<std::string>{"Řeč zapnuta.", app::welcomeText(Language::Czech),
                                              app::welcomeText(Language::English)}));
  // I, R and J say where the player is while no board shows.
  for (char c : {'i', 'r', 'j'}) {
    letter(c);
    EXPECT_EQ(said(), (std::vector<std::string>{app::welcomeText(Language::Czech),
                                                app::welcomeText(Language::English)}));
  }

  // No screen reader: off. One that answers after the player switched: too late.
  for (bool pressedV : {false, true}) {
    // A fresh recorder makes answers[0] belong to the new window. In the first round the answer is
    // no and speech stays off. In the second V has switched it on before a yes arrives: speech
    // stays on by the player's choice, and the late answer must not announce it again or read the
    // welcome panel.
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
  // Left picks the Triangle on the welcome panel, as Right picks the Cross.
  keys({ui::Key::Left, ui::Key::Enter});
  tick();
  for (const auto& [from, to] : kTriangleSolution) {
    clickOn("buttonb" + std::to_string(from));
    clickOn("buttonb" + std::to_string(to));
    tick();
  }
  const std::vector<std::string> end = said();
  // Keeps end() - 3 inside the list. The score in the last three texts follows from the game: 14
  // pegs down to 1 is 13 jumps of 50, so 650, and the win adds 1000 to give 1650.
  ASSERT_GE(end.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(end.end() - 3, end.end()),
            (std::vector<std::string>{
                "Skok z řádku 5, sloupce 1 na řádek 5, sloupec 3. Skóre 650, zbývá 1 kolíček.",
                "Vyhráli jste!",
                "Skóre 1650, nový rekord: Enter ho uloží. Nejlepší skóre: Trojúhelník 0, Kříž "
                "0."}));
  EXPECT_EQ(rec.speech.said.size(), 0u);
  key(ui::Key::Enter);
  EXPECT_EQ(said(), std::vector<std::string>{"Skóre uloženo."});
  // One line for each board, the Triangle first; the Cross keeps its 0.
  EXPECT_EQ(work.read("data/score.dat"), "1650\r\n0\r\n");
}

TEST_F(SpeechTest, TheSendingFormByEarNamesItsBoxesSamplesAndTypingAndSaysSendingFirst) {
  crossWithSpeech();
  // By keys: the best scores, then Enter on their send caption, which has the focus.
  key(ui::Key::Up);
  press("hiskore");
  // Enter goes to whatever has the focus, so this must hold before the key is sent or the form
  // would not open.
  ASSERT_EQ(form().focused(), &c("Image21"));
  said();
  key(ui::Key::Enter);
  ASSERT_EQ(form().focused(), &c("name"));
  EXPECT_EQ(said(), (std::vector<std::string>{
                        app::sendPanelText(Language::Czech),
                        "Přezdívka, pole pro text, obsahuje ukázkový text: přezdívka"}));
  // Typed characters are echoed, each cutting off the one before.
  form().textInput("P");
  form().textInput(" ");
  ASSERT_EQ(rec.speech.said.size(), 2u);
  EXPECT_EQ(rec.speech.said[1].mode, Mode::Interrupt);
  // A blank can't be heard, so it is echoed by its name. The box now holds "P " with the blank,
  // which shows in its text below.
  EXPECT_EQ(said(), (std::vector<std::string>{"P", "mezera"}));
  // An edited box says its text; one with its sample says so, in English
  // words in the English voice.
  key(ui::Key::Tab);
  // Tab goes to the e-mail box and back to the nickname, now edited, which is read with its
  // content. The menu then turns English, and the second visit to the e-mail box gives its name
  // and sample in English.
  backTab();
  press("Image2");
  key(ui::Key::Tab);
  EXPECT_EQ(said(),
            (std::vector<std::string>{"E-mail, pole pro text, obsahuje ukázkový text: váš e-mail",
                                      "Přezdívka, pole pro text, P ", "English.",
                                      "E-mail, edit box, holds its sample text: your e-mail"}));
  // On a send, the note that it goes out comes first, then the closings and the result.
  key(ui::Key::Enter);
  ASSERT_EQ(sent.size(), 1u);
  // Four texts are needed before the entries are read by index. They are in English because the
  // menu was switched above, and only the first interrupts, so the rest are heard to their end.
  ASSERT_EQ(rec.speech.said.size(), 4u);
  EXPECT_EQ(rec.speech.said[0].mode, Mode::Interrupt);
  EXPECT_EQ(rec.speech.said[1].mode, Mode::Queue);
  EXPECT_EQ(said(), (std::vector<std::string>{"Sending…", "Closed: best scores.",
                                              "Closed: sending the scores.", "Scores sent"}));
}

// The board row by row and the list of jumps for positions of the edges:
// an empty row, two pegs side by side, one peg, no jump, and the Czech
// forms of the counts.
TEST(SpokenBoard, RowsAndJumpsAreSaidCompactlyWithTheirCounts) {
  using game::Board;
  auto mask = [](std::initializer_list<int> holes) {
    game::HoleMask m = 0;
    for (int h : holes) m |= game::holeBit(h);
    return m;
  };
  struct Case {
    game::HoleMask pegs;
    const char *viewCz, *viewEn, *jumpsCz, *jumpsEn;
  };
  // In the first case pegs 1 and 2 give one jump along row 1, and 10 and 17 jump over each other,
  // one down to 24 and one up to 5. Peg 33 stands alone and gives none, so there are three.
  const Case cases[] = {
      {mask({1, 2, 10, 17, 33}),
       "Kříž, zbývá 5 kolíčků. Řádek 1: 3, 4. Řádek 2: prázdný. Řádek 3: 4. Řádek 4: 4. Řádek "
       "5: prázdný. Řádek 6: prázdný. Řádek 7: 5.",
       "Cross, 5 pegs left. Row 1: 3, 4. Row 2: empty. Row 3: 4. Row 4: 4. Row 5: empty. Row 6: "
       "empty. Row 7: 5.",
       "3 skoky. Z řádku 1, sloupce 3 přes řádek 1, sloupec 4 na řádek 1, sloupec 5. Z řádku 3, "
       "sloupce 4 přes řádek 4, sloupec 4 na řádek 5, sloupec 4. Z řádku 4, sloupce 4 přes "
       "řádek 3, sloupec 4 na řádek 2, sloupec 4.",
       "3 jumps. From row 1, column 3 over row 1, column 4 to row 1, column 5. From row 3, "
       "column 4 over row 4, column 4 to row 5, column 4. From row 4, column 4 over row 3, "
       "column 4 to row 2, column 4."},
      {mask({1, 2}), nullptr, nullptr,
       "1 skok. Z řádku 1, sloupce 3 přes řádek 1, sloupec 4 na řádek 1, sloupec 5.",
       "1 jump. From row 1, column 3 over row 1, column 4 to row 1, column 5."},
      {mask({17}),
       "Kříž, zbývá 1 kolíček. Řádek 1: prázdný. Řádek 2: prázdný. Řádek 3: prázdný. Řádek 4: "
       "4. Řádek 5: prázdný. Řádek 6: prázdný. Řádek 7: prázdný.",
       "Cross, 1 peg left. Row 1: empty. Row 2: empty. Row 3: empty. Row 4: 4. Row 5: empty. "
       "Row 6: empty. Row 7: empty.",
       "Žádný skok.", "No jumps."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jumpsEn);
    // A case without view texts holds null there and checks only its jumps; null must not reach
    // the comparison with a string.
    if (c.viewCz) {
      EXPECT_EQ(app::boardViewText(Board::Cross, c.pegs, Language::Czech), c.viewCz);
      EXPECT_EQ(app::boardViewText(Board::Cross, c.pegs, Language::English), c.viewEn);
    }
    EXPECT_EQ(app::jumpsText(Board::Cross, c.pegs, Language::Czech), c.jumpsCz);
    EXPECT_EQ(app::jumpsText(Board::Cross, c.pegs, Language::English), c.jumpsEn);
  }
  // Rows 3, 4 and 5 full but the centre: six jumps, and "zbývají 2 kolíčky".
  const game::HoleMask six =
      mask({7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27});
  // Along row 4 two jumps end in the centre. From columns 3 and 5 of that row two go up to row 2
  // and two down to row 6. Column 4 gives none, as its middle hole is empty. Six takes the Czech
  // form "skoků", after "skok" for one and "skoky" for three.
  EXPECT_EQ(app::jumpsText(Board::Cross, six, Language::Czech).rfind("6 skoků. ", 0), 0u);
  EXPECT_EQ(app::jumpsText(Board::Cross, six, Language::English).rfind("6 jumps. ", 0), 0u);
  EXPECT_EQ(app::boardViewText(Board::Cross, mask({1, 2}), Language::Czech)
                .rfind("Kříž, zbývají 2 kolíčky. ", 0),
            0u);
}

// The Cross won by ear: before every jump of a winning line, R names the
// holes that hold pegs as the window shows them, and J names that jump
// among the ones it counts. Read back from the spoken words through the
// layout's grid.
TEST_F(SpeechTest, EveryJumpOfAWonCrossIsInTheSpokenListAndTheBoardAsTheWindowShowsIt) {
  crossWithSpeech();
  // The parsing below matches the English words, so the language must be switched before the first
  // text is read.
  english();
  // The hole at a row and column of the Cross's grid of 48 pixels.
  auto holeAt = [](int row, int column) {
    for (int n = 1; n <= game::kCrossHoles; ++n)
      if (game::crossHole(n).left == 40 + 48 * (column - 1) &&
          game::crossHole(n).top == 72 + 48 * (row - 1))
        return n;
    return 0;
  };
  // Pegs are matched to holes by their pixel position, not by number, because a peg that has
  // jumped keeps its control but lies over another hole.
  auto shownPegs = [&] {
    std::set<int> holes;
    for (int n = 1; n <= game::kCrossPegs; ++n) {
      const ui::Control& peg = c("small" + std::to_string(n));
      if (!peg.visible()) continue;
      for (int h = 1; h <= game::kCrossHoles; ++h)
        if (game::crossHole(h).left == peg.left() && game::crossHole(h).top == peg.top())
          holes.insert(h);
    }
    return holes;
  };
  // Each place in the text where `word` begins.
  auto each = [](const std::string& text, const std::string& word) {
    // The pointers lead into the string passed in, so it must outlive them and stay unchanged. A
    // temporary must not be passed here.
    std::vector<const char*> at;
    for (auto p = text.find(word); p != std::string::npos; p = text.find(word, p + 1))
      at.push_back(text.c_str() + p);
    return at;
  };
  for (const auto& [from, to] : testing_support::kCrossSolution) {
    SCOPED_TRACE(from);
    // Drops the texts of the jump just made, so that exactly the two answers to R and J are left.
    said();
    letter('r');
    letter('j');
    const std::vector<std::string> texts = said();
    ASSERT_EQ(texts.size(), 2u);
    // "Row 4: 1 to 3, 5." : runs and single columns up to the full stop.
    std::set<int> heard;
    for (const char* r : each(texts[0], "Row ")) {
      int rowNo = 0, used = 0;
      // %n stores how many characters were read but doesn't count in the result, hence 1. `used`
      // then points at the first column after the colon.
      ASSERT_EQ(std::sscanf(r, "Row %d: %n", &rowNo, &used), 1) << r;
      // A separator is put in front so that every entry begins alike: "1 to 3, 5 to 7" becomes ",
      // 1 to 3, 5 to 7" and splits into two.
      const std::string places = ", " + std::string(r + used, std::strchr(r + used, '.'));
      for (const char* p : each(places, ", ")) {
        int first = 0, last = 0;
        const int n = std::sscanf(p, ", %d to %d", &first, &last);
        // Two numbers read are a run from first to last and one is a single column. For "empty"
        // nothing is read, n is 0 and the row adds no hole.
        for (int col = first; n >= 1 && col <= (n == 2 ? last : first); ++col)
          heard.insert(holeAt(rowNo, col));
      }
    }
    EXPECT_EQ(heard, shownPegs());
    std::set<std::pair<int, int>> listed;
    for (const char* j : each(texts[1], "From row ")) {
      int fr = 0, fc = 0, orow = 0, oc = 0, tr = 0, tc = 0;
      ASSERT_EQ(
          std::sscanf(j, "From row %d, column %d over row %d, column %d to row %d, column %d.", &fr,
                      &fc, &orow, &oc, &tr, &tc),
          6)
          << j;
      const int f = holeAt(fr, fc), o = holeAt(orow, oc), t = holeAt(tr, tc);
      // Ties the two answers together: each listed jump must start from and pass over holes heard
      // as pegs, and end in one that was not.
      EXPECT_TRUE(heard.count(f) && heard.count(o) && !heard.count(t)) << texts[1];
      listed.insert({f, t});
    }
    std::size_t count = 0;
    // "jump" without the s matches both "1 jump" and "3 jumps". The number is compared with a set
    // of pairs, so a jump listed twice would make the two differ.
    ASSERT_EQ(std::sscanf(texts[1].c_str(), "%zu jump", &count), 1) << texts[1];
    EXPECT_EQ(count, listed.size());
    EXPECT_TRUE(listed.count({from, to})) << texts[1];
    // The jump is played only after both texts have been checked, since the window has to show the
    // same position that was spoken.
    clickOn("button" + std::to_string(from));
    clickOn("button" + std::to_string(to));
    tick();
  }
  // The solution has to end with a single peg; otherwise "No jumps." below could just as well come
  // from a dead end.
  EXPECT_EQ(gs().stonesLeft, 1);
  said();
  letter('j');
  EXPECT_EQ(said(), std::vector<std::string>{"No jumps."});
}

}  // namespace
