#pragma once
// What the game says aloud, in Czech and in English: the names of its
// controls, the holes of the boards as a player names them, and the texts of
// its panels and of what a move did. Only texts: the speaker (app/speaker.h)
// decides when each is said.
#include <string>

#include "core/context.h"
#include "game/boards.h"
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

// "Řádek 4, sloupec 2, kámen, vybraný" / "Row 4, column 2, peg, selected":
// the hole, whether a shown peg stands on it, and whether that peg is the
// chosen one.
std::string holeText(const core::Context& ctx, game::Board board, int hole, Language l);
// "řádek 4, sloupec 2" / "row 4, column 2".
std::string spotText(game::Board board, int hole, Language l);

// A control as it is named when it takes the focus or the ring: menu entries
// and buttons by their hints, the flags as "čeština" (in the Czech voice)
// and "English" (in the English voice), edit boxes with their text, check
// boxes with their state, holes, pegs and marks as holes, counters with
// their number. Empty for a control that has nothing to say.
Utterance controlName(const core::Context& ctx, const ui::Control& c, Language l);

// "zbývá 13 kamenů" / "13 pegs left", with the Czech forms of 1, 2 to 4 and 5 on.
std::string pegsLeft(int n, Language l);
// "Skóre 50, zbývá 13 kamenů." / "Score 50, 13 pegs left."
std::string scoreAndPegs(int score, int stones, Language l);
// The board's name: "Triangle", "Cross".
std::string boardName(game::Board b);

// Texts said as a panel opens. Those that name keys name the gamepad's
// buttons instead when `pad` says the last input came from a gamepad.
std::string welcomeText(Language l, bool pad = false);
std::string helpText(Language pageLanguage, bool pad = false);
std::string aboutText(Language l);
std::string menuText(const core::Context& ctx, Language l);
std::string scorePanelText(const core::Context& ctx, Language l, bool pad = false);
std::string bestPanelText(const core::Context& ctx, Language l);
std::string sendPanelText(Language l, bool pad = false);
// The name of a panel in "Zavřeno: …" / "Closed: …".
std::string panelName(const std::string& panel, Language l);

// "Skok z řádku 4, sloupce 2 na řádek 4, sloupec 4. Skóre 50, zbývá 31 kamenů."
std::string jumpText(game::Board b, int from, int to, int score, int stones, Language l);

// The state on demand (the key I): the board, the pegs left and the score,
// and the chosen peg.
std::string infoText(const core::Context& ctx, Language l);

// A text of either language, in the language given.
inline const char* pick(Language l, const char* czech, const char* english) {
  return l == Language::Czech ? czech : english;
}

}  // namespace app
