#pragma once
// What the game says aloud, in Czech and in English: the names of its
// controls, the holes of the boards as a player names them, and the texts of
// its panels and of what a move did. Only texts: the speaker (app/speaker.h)
// decides when each is said.
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "game/boards.h"
#include "game/solver.h"
#include "ui/services.h"

namespace app {

using Language = ui::Speech::Language;

struct Utterance {
  std::string text;
  Language language = Language::Czech;
  friend bool operator==(const Utterance&, const Utterance&) = default;
};

// The language of the menu that shows: Czech while the Czech entries show.
Language menuLanguage(const core::Context& ctx);

// Where a hole lies as a player counts: the row from the top and the column
// from the left on the Cross (1..7 each), the row and the place in the row
// on the Triangle.
struct Spot {
  int row = 0, column = 0;
};
Spot holeSpot(game::Board board, int hole);
// The hole of the board at a place of the layout; 0 when none lies there.
int holeAt(game::Board board, int left, int top);

// "Řádek 4, sloupec 2, kolíček, vybraný" / "Row 4, column 2, peg, selected":
// the hole, whether a shown peg stands on it, and whether that peg is the
// chosen one.
std::string holeText(const core::Context& ctx, game::Board board, int hole, Language l);
// "řádek 4, sloupec 2" / "row 4, column 2".
std::string spotText(game::Board board, int hole, Language l);

// A control as it is named when it takes the focus or the ring: menu entries
// and buttons by their hints, the flags as "čeština" (in the Czech voice)
// and "English" (in the English voice), edit boxes with their text, check
// boxes with their state, holes, pegs and marks as holes, counters with
// their number. Empty for a control that has nothing to say. An edit box
// that still holds the sample text it starts with says so, and gives the
// sample in the language asked for.
Utterance controlName(const core::Context& ctx, const ui::Control& c, Language l);
// A character typed into an edit box, as it is echoed: itself, a space as
// "mezera" / "space".
std::string typedText(std::string_view typed, Language l);

// "zbývá 13 kolíčků" / "13 pegs left", with the Czech forms of 1, 2 to 4 and 5 on.
std::string pegsLeft(int n, Language l);
// "Skóre 50, zbývá 13 kolíčků." / "Score 50, 13 pegs left."
std::string scoreAndPegs(int score, int stones, Language l);
// The board's name: "Trojúhelník", "Kříž" in Czech; "Triangle", "Cross".
std::string boardName(game::Board b, Language l);

// The board row by row (the key R): "Kříž, zbývá 31 kolíčků. Řádek 1: 3
// až 5. Řádek 2: prázdný. …" / "Cross, 31 pegs left. Row 1: 3 to 5. Row 2:
// empty. …": for each row the columns (on the Triangle the places in the
// row) that hold a peg, three or more side by side as a run.
std::string boardViewText(game::Board b, game::HoleMask pegs, Language l);
// The jumps possible now (the key J), their count first: "2 skoky. Z řádku
// 2, sloupce 4 přes řádek 3, sloupec 4 na řádek 4, sloupec 4. …" / "2 jumps.
// From row 2, column 4 over row 3, column 4 to row 4, column 4. …", in the
// order of the holes they start from; "Žádný skok." / "No jumps."
std::string jumpsText(game::Board b, game::HoleMask pegs, Language l);
// The cursor at the board's edge, which an arrow did not move: "Okraj." / "Edge."
std::string edgeText(Language l);
// The sound switches M and S, confirmed.
std::string musicText(bool on, Language l);
std::string soundsText(bool on, Language l);

// Texts said as a panel opens. The welcome panel is said in each language
// with its own voice, Czech first, as the panel shows both. Those that name
// keys name the gamepad's buttons instead when `pad` says the last input
// came from a gamepad.
std::vector<Utterance> welcomeTexts(bool pad = false);
std::string welcomeText(Language l, bool pad = false);
std::string helpText(Language pageLanguage, bool pad = false);
std::string aboutText(Language l);
std::string menuText(const core::Context& ctx, Language l);
std::string scorePanelText(const core::Context& ctx, Language l, bool pad = false);
std::string bestPanelText(const core::Context& ctx, Language l);
std::string sendPanelText(Language l, bool pad = false);

// The error box: its text, its button and its closing. The box's own texts
// are English, and go out with the English voice; the closing is the game's,
// in the menu's language.
std::vector<Utterance> errorTexts(const std::string& message);
std::string errorClosedText(Language l);

// "Skok z řádku 4, sloupce 2 na řádek 4, sloupec 4. Skóre 50, zbývá 31 kolíčků."
std::string jumpText(game::Board b, int from, int to, int score, int stones, Language l);

// The state on demand (the key I): the board, the score and the pegs left,
// where the keyboard's cursor is (`cursorHole`, 0 when it is not on this
// board) and the chosen peg.
std::string infoText(const core::Context& ctx, int cursorHole, Language l);

// A text of either language, in the language given.
inline const char* pick(Language l, const char* czech, const char* english) {
  return l == Language::Czech ? czech : english;
}

}  // namespace app
