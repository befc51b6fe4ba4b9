/*
 * Builds the Czech and English sentences that are read aloud, from controls, the game's state and
 * masks of pegs. Nothing is kept between calls: each text is put together afresh, and those that
 * take a Context describe the window as it is at that moment, so a caller asks after the change it
 * wants told. Positions go one way: holeAt turns a control's place into a hole number, holeSpot
 * turns that number into the row and column a listener hears. Hole 0 means no hole throughout. An
 * Utterance carries its language with it, because one turn can mix texts of both.
 */
#include "app/spoken.h"

#include <algorithm>
#include <string_view>

#include "game/hint.h"
#include "settings.h"

namespace app {

namespace {

using game::Board;

// Ties a control's name to its spoken name in both languages. Several controls may share one
// spoken name, so the table is searched by control and not by text.
struct Named {
  const char* control;
  const char* czech;
  const char* english;
};

// Controls named by their hints (or, without a hint, by what their picture
// shows), in words that read aloud well in each language.
constexpr Named kNames[] = {
    {"menub", "Menu", "Menu"},
    {"novahra", "Nová hra", "New game"},
    {"newgame", "Nová hra", "New game"},
    {"napoveda", "Nápověda", "Help"},
    {"helps", "Nápověda", "Help"},
    {"hiskore", "Nejlepší skóre", "Hi-score"},
    {"hiscore", "Nejlepší skóre", "Hi-score"},
    {"info", "O hře", "About"},
    {"konec", "Konec hry", "Quit"},
    {"quit", "Konec hry", "Quit"},
    {"Image18", "Konec hry", "Quit"},
    {"uloz", "Uložit aktuální skóre", "Save current score"},
    {"savescore", "Uložit aktuální skóre", "Save current score"},
    {"back1", "Krok zpět", "Move back"},
    {"back2", "Krok zpět", "Move back"},
    {"Image7", "Zavřít", "Close"},
    {"Image20", "Zavřít nejlepší skóre", "Close the best scores"},
    {"Image23", "Zavřít", "Close"},
    {"Image24", "Zavřít", "Close"},
    {"Image26", "Zavřít odesílání", "Close the sending form"},
    {"saveok", "Uložit skóre", "Store the score"},
    {"Image21", "Odeslat skóre online", "Send scores online"},
    {"send", "Odeslat", "Send"},
    {"Image27", "Návod k odeslání", "Help on sending"},
    {"Image16", "Trojúhelník", "Triangle"},
    {"Triangle", "Trojúhelník", "Triangle"},
    {"Image14", "Trojúhelník", "Triangle"},
    {"Image17", "Kříž", "Cross"},
    {"Cross", "Kříž", "Cross"},
    {"Image15", "Kříž", "Cross"},
    {"Image11", "Zbývá", "Pegs left"},
    {"Image12", "Skóre", "Score"},
};

// The sending form's boxes; the edit boxes with the sample text each starts
// with, as the form shows it and in English words (the SMTP server's ends in
// the example host).
struct Field {
  // Must match the name of the control on the form; same() does the matching, so the case of ASCII
  // letters is free.
  const char* control;
  const char* czech;
  const char* english;
  // Null for the check boxes, which have no sample text; editText tests this before it uses the
  // pointer.
  const char* sampleCzech = nullptr;
  const char* sampleEnglish = nullptr;
  // When set, settings::smtpHostExample is added to both samples, so the host is written in one
  // place and the comparison with the box's text still holds if it changes.
  bool exampleHost = false;
};
// Entries may leave out the last members: the defaults of Field then say that there is no sample
// and no example host.
constexpr Field kFields[] = {
    {"name", "Přezdívka", "Nickname", "přezdívka", "nickname"},
    {"mail", "E-mail", "E-mail", "váš e-mail", "your e-mail"},
    {"smtp", "Server SMTP", "SMTP server", "např. ", "for example ", true},
    {"trianglecheck", "Trojúhelník", "Triangle"},
    {"crosscheck", "Kříž", "Cross"},
};

// Compares names without regard to the case of ASCII letters. Other bytes, such as those of
// accented letters, must be equal as they are. Whole names are compared, so "Image1" does not
// match "Image11".
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "prefix" followed by a number in range: the number, else 0.
int numbered(std::string_view name, std::string_view prefix, int last) {
  // A bare prefix has no number and gives 0; the length test comes first so that substr has
  // something left after the prefix.
  if (name.size() <= prefix.size() || !same(name.substr(0, prefix.size()), prefix)) return 0;
  int n = 0;
  for (char ch : name.substr(prefix.size())) {
    // One character that is no digit rejects the name, which keeps the two boards apart:
    // "buttonb3" read with the prefix "button" stops at the b. The test n > last ends a long row
    // of digits before n can overflow.
    if (ch < '0' || ch > '9' || n > last) return 0;
    n = n * 10 + (ch - '0');
  }
  // With last 15, "buttonb12" gives 12, while "buttonb0" and "buttonb16" give 0.
  return n >= 1 && n <= last ? n : 0;
}

// The highest peg number of a board, the upper bound wherever a peg's name is built or read.
int pegCount(Board b) { return b == Board::Cross ? game::kCrossPegs : game::kTrianglePegs; }

// The hole under a control's place, or 0.
int holeUnder(Board b, const ui::Control& c) { return holeAt(b, c.left(), c.top()); }
// Peg 7 is "small7" on the Cross and "smallb7" on the Triangle. The number belongs to the peg, not
// to the hole it stands on, so a peg keeps its name as it jumps.
std::string pegName(Board b, int n) {
  return (b == Board::Cross ? "small" : "smallb") + std::to_string(n);
}
// The name of the shown peg that stands on the hole; empty when none does.
std::string pegOn(const core::Context& ctx, Board board, int hole) {
  // Tries the pegs one by one, since where a peg stands is known only from its control's place.
  for (int n = 1; n <= pegCount(board); ++n) {
    const ui::Control& peg = ctx.control(pegName(board, n));
    // A hidden peg may still have the place of a hole, so visibility is asked as well; without it
    // an empty hole could be told as taken.
    if (peg.visible() && holeUnder(board, peg) == hole) return peg.name();
  }
  return {};
}

std::string number(int n) { return std::to_string(n); }

// An edit box of the sending form: its name, and its text or that it holds
// its sample text, the sample in the language asked for.
std::string editText(const Field& f, const ui::EditBox& box, Language l) {
  // The parts come in the order name, kind of control, content, so that a listener knows the box
  // before its text is read.
  std::string text = pick(l, f.czech, f.english);
  text += pick(l, ", pole pro text, ", ", edit box, ");
  const std::string& value = box.text();
  // Asked before the sample is compared, so an emptied box is called empty.
  if (value.empty()) return text + pick(l, "prázdné", "empty");
  const std::string host = f.exampleHost ? settings::smtpHostExample : "";
  // The text counts as the sample only if the box is not marked as edited and still holds the
  // Czech sample, with the host where there is one. The null test has to stand before the
  // addition, which would otherwise read a null pointer.
  if (box.edited() || !f.sampleCzech || value != f.sampleCzech + host) return text + value;
  // The box itself holds the Czech words; an English listener gets their translation. An untouched
  // nickname box is read as "Nickname, edit box, holds its sample text: nickname".
  return text + pick(l, "obsahuje ukázkový text: ", "holds its sample text: ") +
         pick(l, f.sampleCzech, f.sampleEnglish) + host;
}

// Reads the number as the label shows it, so the spoken figure is the one on the screen.
const std::string& caption(const core::Context& ctx, const char* label) {
  return ctx.get<ui::Label>(label).caption();
}

}  // namespace

// The visible one of the two menus decides: the Czech entry "novahra" shown means Czech, hidden
// means English. No separate setting is asked.
Language menuLanguage(const core::Context& ctx) {
  return ctx.control("novahra").visible() ? Language::Czech : Language::English;
}

// The hole must be a valid number of the board; nothing here checks it. Rows and columns both
// count from 1.
Spot holeSpot(Board board, int hole) {
  if (board == Board::Cross) {
    const game::Place p = game::crossHole(hole);
    // The Cross lies on a grid with steps of 48 that starts at left 40, top 72. A hole at left
    // 136, top 168 is in row 3, column 3. Columns count from the grid's left edge, not from the
    // first hole of the row, so holes above one another share a column.
    return {(p.top - 72) / 48 + 1, (p.left - 40) / 48 + 1};
  }
  int row = 1, first = 1;
  // Row r of the Triangle has r holes, and first is the number of the row's first hole. For hole
  // 8, first goes 1, 2, 4, 7 and row ends at 4, so the result is row 4, column 2.
  while (hole >= first + row) {
    first += row;
    ++row;
  }
  return {row, hole - first + 1};
}

// The reverse of the boards' tables of places. Both coordinates must match exactly: a control that
// is even one unit off a hole's place gives 0, which callers take as not on the board.
int holeAt(Board board, int left, int top) {
  for (int n = 1; n <= game::holeCount(board); ++n) {
    const game::Place p = board == Board::Cross ? game::crossHole(n) : game::triangleHole(n);
    if (p.left == left && p.top == top) return n;
  }
  return 0;
}

namespace {
// Shared by the texts that begin a sentence with the place and those that have it in the middle;
// only the first letter differs.
std::string spot(Board board, int hole, Language l, bool capital) {
  const Spot s = holeSpot(board, hole);
  return (capital ? pick(l, "Řádek ", "Row ") : pick(l, "řádek ", "row ")) + number(s.row) +
         pick(l, ", sloupec ", ", column ") + number(s.column);
}
}  // namespace

// The form for the middle of a sentence, without a full stop: the caller closes the sentence.
std::string spotText(Board board, int hole, Language l) { return spot(board, hole, l, false); }

// Tells the place first, then what is there, for example "Row 3, column 2, peg, selected." The
// place alone identifies the hole if speech is cut off early.
std::string holeText(const core::Context& ctx, Board board, int hole, Language l) {
  std::string text = spot(board, hole, l, true);
  const std::string peg = pegOn(ctx, board, hole);
  if (peg.empty()) return text + pick(l, ", prázdná díra.", ", empty hole.");
  text += pick(l, ", kolíček", ", peg");
  // Each board keeps its own choice. The peg's number is used only while the flag beside it is
  // set.
  const bool selected = board == Board::Cross ? ctx.gs.crossSelected : ctx.gs.triangleSelected;
  const int chosen = board == Board::Cross ? ctx.gs.crossSelectedPeg : ctx.gs.triangleSelectedPeg;
  // An exact comparison, unlike same(): pegName must spell the name in the same case as the
  // control's own name.
  if (selected && peg == pegName(board, chosen)) text += pick(l, ", vybraný", ", selected");
  return text + ".";
}

namespace {

// A box of the sending form: an edit box with its text, a check box with its state.
std::string fieldName(const Field& f, const ui::Control& c, Language l) {
  // The kind is tested before the cast; the static_cast checks nothing itself. The check box below
  // follows the same rule.
  if (c.kind() == ui::Kind::Edit) return editText(f, static_cast<const ui::EditBox&>(c), l);
  std::string text = pick(l, f.czech, f.english);
  if (c.kind() != ui::Kind::Check) return text;
  return text + pick(l, ", zaškrtávací pole, ", ", check box, ") +
         (static_cast<const ui::CheckBox&>(c).checked() ? pick(l, "zaškrtnuto", "checked")
                                                        : pick(l, "nezaškrtnuto", "not checked"));
}

// A hole, peg or mark of either board, as its hole; empty when it is none
// (or a peg parked off the board).
std::string boardImageName(const core::Context& ctx, const ui::Control& c, Language l) {
  const std::string& name = c.name();
  for (Board b : {Board::Triangle, Board::Cross}) {
    const bool tri = b == Board::Triangle;
    // A hole's number is in its own name, so its place need not be looked up.
    if (int n = numbered(name, tri ? "buttonb" : "button", game::holeCount(b)))
      return holeText(ctx, b, n, l);
    // A peg's number says nothing about where it stands, and a mark has none, so both are told by
    // the hole under them.
    const bool pegOrMark =
        numbered(name, tri ? "smallb" : "small", pegCount(b)) || same(name, tri ? "bily2" : "bily");
    // A peg or mark away from the holes gives an empty text, and controlName then falls back on
    // the hint.
    if (pegOrMark) return holeUnder(b, c) ? holeText(ctx, b, holeUnder(b, c), l) : std::string();
  }
  return {};
}

// A counter or a score label with its number; empty for another label.
std::string labelName(const ui::Label& label, Language l) {
  // Several labels can show the same kind of number, so they share a wording; the caption is added
  // as it stands.
  const std::string& name = label.name();
  const std::string& value = label.caption();
  if (same(name, "kameny")) return pick(l, "Zbývá ", "Pegs left ") + value;
  if (same(name, "skore") || same(name, "aktual")) return pick(l, "Skóre ", "Score ") + value;
  if (same(name, "trscore") || same(name, "besttr"))
    return pick(l, "Nejlepší skóre: Trojúhelník ", "Best Triangle ") + value;
  if (same(name, "crscore") || same(name, "bestcr"))
    return pick(l, "Nejlepší skóre: Kříž ", "Best Cross ") + value;
  return {};
}

}  // namespace

// Goes from the most certain source to the least: the language switches, the tables, the board's
// images, the labels and at last the control's own hint. The result may be empty if the hint is.
Utterance controlName(const core::Context& ctx, const ui::Control& c, Language l) {
  const std::string& name = c.name();
  // The language switches are named in their own language whatever l is, so a player who does not
  // follow the current one can still find the way out of it.
  if (same(name, "Image1") || same(name, "Image9")) return {"čeština", Language::Czech};
  if (same(name, "Image2") || same(name, "Image10")) return {"English", Language::English};
  for (const Named& n : kNames)
    if (same(name, n.control)) return {pick(l, n.czech, n.english), l};
  for (const Field& f : kFields)
    if (same(name, f.control)) return {fieldName(f, c, l), l};
  // An empty text means that the control is no image on the board, not an error, and lets the next
  // source try.
  std::string text = boardImageName(ctx, c, l);
  if (text.empty() && c.kind() == ui::Kind::Label)
    text = labelName(static_cast<const ui::Label&>(c), l);
  return {text.empty() ? c.hint() : text, l};
}

std::string typedText(std::string_view typed, Language l) {
  // A lone space would be silent when spoken, so it gets a word. Longer text passes unchanged,
  // with its spaces.
  if (typed == " ") return pick(l, "mezera", "space");
  return std::string(typed);
}

// Czech has three forms: 1, then 2 to 4, then the rest, 0 included. So 3 gives "zbývají 3 kolíčky"
// and 5 gives "zbývá 5 kolíčků"; the verb changes along with the noun.
std::string pegsLeft(int n, Language l) {
  if (l == Language::English) return number(n) + (n == 1 ? " peg left" : " pegs left");
  if (n == 1) return "zbývá 1 kolíček";
  if (n >= 2 && n <= 4) return "zbývají " + number(n) + " kolíčky";
  return "zbývá " + number(n) + " kolíčků";
}

// A whole sentence: 150 points and 11 pegs give "Score 150, 11 pegs left."
std::string scoreAndPegs(int score, int stones, Language l) {
  return pick(l, "Skóre ", "Score ") + number(score) + ", " + pegsLeft(stones, l) + ".";
}

std::string boardName(Board b, Language l) {
  return b == Board::Triangle ? pick(l, "Trojúhelník", "Triangle") : pick(l, "Kříž", "Cross");
}

namespace {

// The places in a row that hold a peg, three or more side by side as a run:
// "1 až 3, 5 až 7" / "1 to 3, 5 to 7".
std::string placesText(const std::vector<int>& places, Language l) {
  // The places must come in ascending order without duplicates, or the runs are not found. 1, 2,
  // 3, 5, 6 becomes "1 to 3, 5, 6".
  std::string text;
  for (std::size_t i = 0; i < places.size();) {
    // After the inner loop, i and end are the first and last index of a run of neighbouring
    // places; a place that stands alone has end equal to i.
    std::size_t end = i;
    while (end + 1 < places.size() && places[end + 1] == places[end] + 1) ++end;
    if (!text.empty()) text += ", ";
    // A difference of 2 means three places. A pair is listed singly, since "5 to 6" would be no
    // shorter than "5, 6".
    if (end - i >= 2) {
      text += number(places[i]) + pick(l, " až ", " to ") + number(places[end]);
    } else {
      text += number(places[i]);
      if (end > i) text += ", " + number(places[end]);
    }
    // Skips the whole run, so each place is told once and the loop moves on by at least one.
    i = end + 1;
  }
  return text.empty() ? pick(l, "prázdný", "empty") : text;
}

// Takes the row of the last hole as the number of rows, which needs the holes to be numbered from
// the top down. For the 15 holes of the Triangle this gives 5.
int rowCount(Board b) { return holeSpot(b, game::holeCount(b)).row; }

}  // namespace

std::string boardViewText(Board b, game::HoleMask pegs, Language l) {
  // One list per row is made in advance, so a row without pegs is still read out, as empty.
  std::vector<std::vector<int>> rows(static_cast<std::size_t>(rowCount(b)));
  // Going by hole number fills each list from left to right, the ascending order that placesText
  // needs.
  for (int hole = 1; hole <= game::holeCount(b); ++hole) {
    if (!(pegs & game::holeBit(hole))) continue;
    const Spot s = holeSpot(b, hole);
    rows[static_cast<std::size_t>(s.row - 1)].push_back(s.column);
  }
  // The count takes in every set bit, so the mask may hold only holes of this board, or the number
  // told would differ from the rows. The long long form is needed because the Cross has more than
  // 32 holes.
  std::string text = boardName(b, l) + ", " + pegsLeft(__builtin_popcountll(pegs), l) + ".";
  for (std::size_t r = 0; r < rows.size(); ++r)
    text += pick(l, " Řádek ", " Row ") + number(static_cast<int>(r) + 1) + ": " +
            placesText(rows[r], l) + ".";
  return text;
}

namespace {
// "2 skoky" / "2 jumps", with the Czech forms of 1, 2 to 4 and 5 on.
std::string jumpCount(std::size_t n, Language l) {
  // The count is at least 1 here, as jumpsText answers for no jumps itself.
  const std::string count = number(static_cast<int>(n));
  if (l == Language::English) return count + (n == 1 ? " jump" : " jumps");
  if (n == 1) return "1 skok";
  return count + (n >= 2 && n <= 4 ? " skoky" : " skoků");
}
}  // namespace

std::string jumpsText(Board b, game::HoleMask pegs, Language l) {
  // boardJumps gives the board's jumps by their geometry; what remains after the filter are those
  // with a peg on from and on over and none on to.
  std::vector<game::SolverJump> jumps;
  for (const game::SolverJump& j : game::boardJumps(b))
    if ((pegs & game::holeBit(j.from)) && (pegs & game::holeBit(j.over)) &&
        !(pegs & game::holeBit(j.to)))
      jumps.push_back(j);
  if (jumps.empty()) return pick(l, "Žádný skok.", "No jumps.");
  // Sorted by the starting hole, then by the target, so jumps of the same peg are heard together
  // and the order does not depend on the solver's table.
  std::sort(jumps.begin(), jumps.end(), [](const auto& x, const auto& y) {
    return x.from != y.from ? x.from < y.from : x.to < y.to;
  });
  std::string text = jumpCount(jumps.size(), l) + ".";
  for (const game::SolverJump& j : jumps) {
    const Spot f = holeSpot(b, j.from), o = holeSpot(b, j.over), t = holeSpot(b, j.to);
    // Each language has its whole sentence here because Czech changes the words for row and column
    // after "z" but not after "přes" and "na", so a shared spotText would not fit.
    text += l == Language::Czech
                ? " Z řádku " + number(f.row) + ", sloupce " + number(f.column) + " přes řádek " +
                      number(o.row) + ", sloupec " + number(o.column) + " na řádek " +
                      number(t.row) + ", sloupec " + number(t.column) + "."
                : " From row " + number(f.row) + ", column " + number(f.column) + " over row " +
                      number(o.row) + ", column " + number(o.column) + " to row " + number(t.row) +
                      ", column " + number(t.column) + ".";
  }
  return text;
}

std::string edgeText(Language l) { return pick(l, "Okraj.", "Edge."); }

std::string musicText(bool on, Language l) {
  return on ? pick(l, "Hudba zapnuta.", "Music on.") : pick(l, "Hudba vypnuta.", "Music off.");
}

std::string soundsText(bool on, Language l) {
  return on ? pick(l, "Zvukové efekty zapnuty.", "Sound effects on.")
            : pick(l, "Zvukové efekty vypnuty.", "Sound effects off.");
}

// With a pad the texts name its buttons instead of the keys. The instructions repeat the bindings
// in words, so a changed binding has to be changed here too.
std::string welcomeText(Language l, bool pad) {
  if (pad)
    return pick(l,
                "Vyberte hru: vlevo na ovladači Trojúhelník, vpravo Kříž, potom A. Tiberlund, "
                "solitér. Stisk levé páčky řekne stav hry, stisk pravé páčky vypne řeč.",
                "Choose the game: left on the pad for the Triangle, right for the Cross, then "
                "A. Tiberlund, peg solitaire. Pressing the left stick tells the state of the "
                "game, pressing the right stick turns speech off.");
  return pick(l,
              "Vyberte hru: šipka vlevo Trojúhelník, šipka vpravo Kříž, potom Enter. Tiberlund, "
              "solitér. Klávesa I řekne stav hry, V vypne řeč.",
              "Choose the game: Left arrow for the Triangle, Right arrow for the Cross, then "
              "Enter. Tiberlund, peg solitaire. The key I tells the state of the game, V turns "
              "speech off.");
}

// Both languages are said, Czech first, each with its own tag so that it is not read out as the
// other language.
std::vector<Utterance> welcomeTexts(bool pad) {
  return {{welcomeText(Language::Czech, pad), Language::Czech},
          {welcomeText(Language::English, pad), Language::English}};
}

// The language is that of the help page, passed in by the caller, not taken from the menu. The
// rules are common to both devices; only the controls after them differ.
std::string helpText(Language page, bool pad) {
  // The numbers of holes, pegs and points are written out in the sentences, not taken from the
  // game's constants; a change to those must be made here as well. The space at the end parts the
  // rules from the controls.
  const std::string rules =
      pick(page,
           "Nápověda: skoky odebírejte kolíčky, až na desce zůstane jediný. Vyberte kolíček a "
           "pak volnou díru o dvě místa dál: kolíček přeskočí souseda a ten z desky zmizí. "
           "Každý skok dává 50 bodů, poslední kolíček přidá 1000 bodů. Dvě desky: kříž má 33 "
           "děr a 32 kolíčků, skáče se vodorovně a svisle. Trojúhelník má 15 děr a 14 "
           "kolíčků, skáče se podél řad i šikmo. ",
           "Help: remove pegs by jumping until only one is left on the board. Choose a peg, "
           "then a free hole two places away: the peg jumps over its neighbour, which leaves "
           "the board. Each jump scores 50 points; the last peg adds 1000. Two boards: the "
           "Cross has 33 holes and 32 pegs; pegs jump across and up or down. The Triangle "
           "has 15 holes and 14 pegs; pegs jump along its rows and its slopes. ");
  if (pad)
    return rules + pick(page,
                        "Tlačítka: šipky ovladače posouvají kurzor po desce, A vybere kolíček a "
                        "skočí, B vrátí poslední skok, X nebo Y napoví, stisk levé páčky řekne "
                        "stav hry, Start začne novou hru, Guide zavře panel.",
                        "Buttons: the pad's arrows move the cursor on the board, A chooses a peg "
                        "and jumps, B takes back the last jump, X or Y gives a hint, pressing "
                        "the left stick tells the state of the game, Start starts a new game, "
                        "Guide closes a panel.");
  return rules + pick(page,
                      "Klávesy: šipky posouvají kurzor po desce, Enter nebo mezerník vybere "
                      "kolíček a skočí, Shift se šipkou skočí vybraným kolíčkem tím směrem, "
                      "Backspace vrátí poslední skok, R přečte desku po řádcích, J vyjmenuje "
                      "možné skoky, I řekne stav hry a kde je kurzor, H napoví, Control S ukáže "
                      "skóre a Enter ho uloží, F2 začne novou hru, Escape zavře panel.",
                      "Keys: the arrows move the cursor on the board, Enter or Space chooses a "
                      "peg and jumps, Shift with an arrow jumps the chosen peg that way, "
                      "Backspace takes back the last jump, R reads the board row by row, J lists "
                      "the jumps you can make, I tells the state of the game and where the "
                      "cursor is, H gives a hint, Control S shows the score and Enter stores it, "
                      "F2 starts a new game, Escape closes a panel.");
}

std::string aboutText(Language l) {
  return pick(l,
              "O hře: Tiberlund 1.0, solitér pro jednoho hráče od Quillon Games, 2026. Kříž a "
              "trojúhelník. Obrázky, zvuky a hudba Quillon Games studio, vše vlastní tvorba. "
              "Vydává Tiberlund Publishing. Díky, že hrajete!",
              "About: Tiberlund 1.0, peg solitaire for one player by Quillon Games, 2026. The "
              "Cross and the Triangle. Pictures, sound and music Quillon Games studio, all our "
              "own. Published by Tiberlund Publishing. Thanks for playing!");
}

std::string menuText(const core::Context& ctx, Language l) {
  std::string text = "Menu";
  // Lists the entries of both languages side by side; the visibility test below leaves those of
  // the menu that shows.
  const char* rows[] = {"novahra", "newgame", "napoveda", "helps", "hiskore",
                        "hiscore", "info",    "konec",    "quit"};
  // A colon goes before the first visible entry and commas before the rest, which gives "Menu: New
  // game, Help" and so on. With no visible entry the text is "Menu."
  const char* sep = ": ";
  for (const char* row : rows) {
    const ui::Control& entry = ctx.control(row);
    if (!entry.visible()) continue;
    text += sep + controlName(ctx, entry, l).text;
    sep = ", ";
  }
  return text + ".";
}

namespace {
// "Nejlepší skóre: Trojúhelník 0, Kříž 0." / "Best scores: Triangle 0, Cross 0."
std::string bestScores(const std::string& triangle, const std::string& cross, Language l) {
  // The scores come as text, ready from the labels, so nothing is converted or checked here.
  return pick(l, "Nejlepší skóre: ", "Best scores: ") + boardName(Board::Triangle, l) + " " +
         triangle + ", " + boardName(Board::Cross, l) + " " + cross + ".";
}
}  // namespace

std::string scorePanelText(const core::Context& ctx, Language l, bool pad) {
  // What Enter (or the pad's A) does first: store a new best, or nothing to store.
  const std::string stores = pad ? pick(l, ", nový rekord: A ho uloží. ", ", a new best: A stores it. ")
                                 : pick(l, ", nový rekord: Enter ho uloží. ",
                                        ", a new best: Enter stores it. ");
  // Whether the score is a new best is read from the button that stores it: shown means there is
  // something to store. A text could be "Score 850, a new best: Enter stores it. Best scores:
  // Triangle 500, Cross 700."
  return pick(l, "Skóre ", "Score ") + caption(ctx, "aktual") +
         (ctx.control("saveok").visible()
              ? stores
              : pick(l, ", rekord desky nepřekonán. ", ", not above the board's best. ")) +
         bestScores(caption(ctx, "trscore"), caption(ctx, "crscore"), l);
}

std::string bestPanelText(const core::Context& ctx, Language l) {
  // The panel of best scores has labels of its own, apart from the trscore and crscore of the
  // score panel, so the words follow the panel they describe.
  return bestScores(caption(ctx, "besttr"), caption(ctx, "bestcr"), l);
}

std::string sendPanelText(Language l, bool pad) {
  // A pad cannot type, so this version sends the player to the keyboard for the three text fields
  // and keeps the pad for moving and sending.
  if (pad)
    return pick(l,
                "Odeslání skóre e-mailem. Přezdívku, e-mail a server SMTP napište na "
                "klávesnici. Tlačítka na ramenou přecházejí mezi poli, A odešle.",
                "Sending the scores by e-mail. Type the nickname, the e-mail and the SMTP "
                "server on the keyboard. The shoulder buttons move between the fields, A "
                "sends.");
  return pick(l,
              "Odeslání skóre e-mailem: vyplňte přezdívku, e-mail a server SMTP, zvolte desky "
              "a odešlete Enterem. Tabulátor přechází mezi poli.",
              "Sending the scores by e-mail: fill in the nickname, the e-mail and the SMTP "
              "server, choose the boards and send with Enter. Tab moves between the fields.");
}

std::vector<Utterance> errorTexts(const std::string& message) {
  // Always tagged as English, whatever the menu's language, and the button is an utterance of its
  // own after the message.
  return {{"Error: " + message, Language::English}, {"OK", Language::English}};
}

std::string errorClosedText(Language l) {
  return pick(l, "Zavřeno: chybové hlášení.", "Closed: error box.");
}

// The score and the number of pegs are those after the jump, given by the caller. The first jump
// on the Triangle from hole 4 to hole 1 gives "Jump from row 3, column 1 to row 1, column 1. Score
// 50, 13 pegs left."
std::string jumpText(Board b, int from, int to, int score, int stones, Language l) {
  const Spot f = holeSpot(b, from), t = holeSpot(b, to);
  std::string text = l == Language::Czech
                         ? "Skok z řádku " + number(f.row) + ", sloupce " + number(f.column) +
                               " na řádek " + number(t.row) + ", sloupec " + number(t.column) + ". "
                         : "Jump from row " + number(f.row) + ", column " + number(f.column) +
                               " to row " + number(t.row) + ", column " + number(t.column) + ". ";
  return text + scoreAndPegs(score, stones, l);
}

std::string infoText(const core::Context& ctx, int cursorHole, Language l) {
  const Board b = ctx.triangleActive() ? Board::Triangle : Board::Cross;
  // The figures come from the game's state and not from labels, so they do not depend on which
  // panel shows.
  std::string text = boardName(b, l) + pick(l, ", skóre ", ", score ") + number(ctx.gs.score) +
                     ", " + pegsLeft(ctx.gs.stonesLeft, l) + ".";
  // A cursor hole of 0 is the sign for no cursor on the board; the sentence is then left out.
  if (cursorHole >= 1 && cursorHole <= game::holeCount(b))
    text += pick(l, " Kurzor: ", " Cursor: ") + spotText(b, cursorHole, l) + ".";
  const bool selected = b == Board::Cross ? ctx.gs.crossSelected : ctx.gs.triangleSelected;
  const int chosen = b == Board::Cross ? ctx.gs.crossSelectedPeg : ctx.gs.triangleSelectedPeg;
  // The range is tested before a name is built from the number, so no control is looked up that
  // the board does not have.
  if (selected && chosen >= 1 && chosen <= pegCount(b)) {
    // The choice is kept as a peg's number, so its hole is found from where the control stands; if
    // it stands on none, nothing is said of it.
    if (int hole = holeUnder(b, ctx.control(pegName(b, chosen))))
      text += pick(l, " Vybrán kolíček: ", " Peg chosen: ") + spotText(b, hole, l) + ".";
  }
  return text;
}

}  // namespace app
