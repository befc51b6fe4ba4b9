#include "app/spoken.h"

#include <string_view>

#include "game/hint.h"

namespace app {

namespace {

using game::Board;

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
    {"Image7", "Zpět", "Back"},
    {"Image20", "Zavřít nejlepší skóre", "Close the best scores"},
    {"Image23", "Zpět", "Back"},
    {"Image24", "Zpět", "Back"},
    {"Image26", "Zavřít odesílání", "Close the sending form"},
    {"saveok", "Uložit skóre", "Store the score"},
    {"Image21", "Odeslat skóre online", "Send scores online"},
    {"send", "Odeslat", "Send"},
    {"Image27", "Návod k odeslání", "Help on sending"},
    {"Image16", "Triangle", "Triangle"},
    {"Triangle", "Triangle", "Triangle"},
    {"Image14", "Triangle", "Triangle"},
    {"Image17", "Cross", "Cross"},
    {"Cross", "Cross", "Cross"},
    {"Image15", "Cross", "Cross"},
    {"Image11", "Zbývá", "Pegs left"},
    {"Image12", "Skóre", "Score"},
};

struct Field {
  const char* control;
  const char* czech;
  const char* english;
};
constexpr Field kFields[] = {
    {"name", "Přezdívka", "Nickname"},      {"mail", "E-mail", "E-mail"},
    {"smtp", "Server SMTP", "SMTP server"}, {"trianglecheck", "Triangle", "Triangle"},
    {"crosscheck", "Cross", "Cross"},
};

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
  if (name.size() <= prefix.size() || !same(name.substr(0, prefix.size()), prefix)) return 0;
  int n = 0;
  for (char ch : name.substr(prefix.size())) {
    if (ch < '0' || ch > '9' || n > last) return 0;
    n = n * 10 + (ch - '0');
  }
  return n >= 1 && n <= last ? n : 0;
}

int pegCount(Board b) { return b == Board::Cross ? game::kCrossPegs : game::kTrianglePegs; }

// The hole under a control's place, or 0.
int holeUnder(Board b, const ui::Control& c) { return holeAt(b, c.left(), c.top()); }
std::string pegName(Board b, int n) {
  return (b == Board::Cross ? "small" : "smallb") + std::to_string(n);
}
// The name of the shown peg that stands on the hole; empty when none does.
std::string pegOn(const core::Context& ctx, Board board, int hole) {
  for (int n = 1; n <= pegCount(board); ++n) {
    const ui::Control& peg = ctx.control(pegName(board, n));
    if (peg.visible() && holeUnder(board, peg) == hole) return peg.name();
  }
  return {};
}

std::string number(int n) { return std::to_string(n); }

const std::string& caption(const core::Context& ctx, const char* label) {
  return ctx.get<ui::Label>(label).caption();
}

}  // namespace

Language menuLanguage(const core::Context& ctx) {
  return ctx.control("novahra").visible() ? Language::Czech : Language::English;
}

Spot holeSpot(Board board, int hole) {
  if (board == Board::Cross) {
    const game::Place p = game::crossHole(hole);
    return {(p.top - 72) / 48 + 1, (p.left - 40) / 48 + 1};
  }
  int row = 1, first = 1;
  while (hole >= first + row) {
    first += row;
    ++row;
  }
  return {row, hole - first + 1};
}

int holeAt(Board board, int left, int top) {
  for (int n = 1; n <= game::holeCount(board); ++n) {
    const game::Place p = board == Board::Cross ? game::crossHole(n) : game::triangleHole(n);
    if (p.left == left && p.top == top) return n;
  }
  return 0;
}

namespace {
std::string spot(Board board, int hole, Language l, bool capital) {
  const Spot s = holeSpot(board, hole);
  return (capital ? pick(l, "Řádek ", "Row ") : pick(l, "řádek ", "row ")) + number(s.row) +
         pick(l, ", sloupec ", ", column ") + number(s.column);
}
}  // namespace

std::string spotText(Board board, int hole, Language l) { return spot(board, hole, l, false); }

std::string holeText(const core::Context& ctx, Board board, int hole, Language l) {
  std::string text = spot(board, hole, l, true);
  const std::string peg = pegOn(ctx, board, hole);
  if (peg.empty()) return text + pick(l, ", prázdná díra.", ", empty hole.");
  text += pick(l, ", kámen", ", peg");
  const bool selected = board == Board::Cross ? ctx.gs.crossSelected : ctx.gs.triangleSelected;
  const int chosen = board == Board::Cross ? ctx.gs.crossSelectedPeg : ctx.gs.triangleSelectedPeg;
  if (selected && peg == pegName(board, chosen))
    text += pick(l, ", vybraný", ", selected");
  return text + ".";
}

Utterance controlName(const core::Context& ctx, const ui::Control& c, Language l) {
  const std::string& name = c.name();
  if (same(name, "Image1") || same(name, "Image9")) return {"čeština", Language::Czech};
  if (same(name, "Image2") || same(name, "Image10")) return {"English", Language::English};
  for (const Named& n : kNames)
    if (same(name, n.control)) return {pick(l, n.czech, n.english), l};
  for (const Field& f : kFields) {
    if (!same(name, f.control)) continue;
    std::string text = pick(l, f.czech, f.english);
    if (c.kind() == ui::Kind::Edit) {
      const std::string& value = static_cast<const ui::EditBox&>(c).text();
      text += pick(l, ", pole pro text, ", ", edit box, ");
      text += value.empty() ? pick(l, "prázdné", "empty") : value;
    } else if (c.kind() == ui::Kind::Check) {
      text += pick(l, ", zaškrtávací pole, ", ", check box, ");
      text += static_cast<const ui::CheckBox&>(c).checked()
                  ? pick(l, "zaškrtnuto", "checked")
                  : pick(l, "nezaškrtnuto", "not checked");
    }
    return {text, l};
  }
  // The boards: holes, pegs and the marks, each as its hole.
  for (Board b : {Board::Triangle, Board::Cross}) {
    const bool tri = b == Board::Triangle;
    if (int n = numbered(name, tri ? "buttonb" : "button", game::holeCount(b)))
      return {holeText(ctx, b, n, l), l};
    if (numbered(name, tri ? "smallb" : "small", pegCount(b)))
      if (int hole = holeUnder(b, c)) return {holeText(ctx, b, hole, l), l};
    if (same(name, tri ? "bily2" : "bily"))
      if (int hole = holeUnder(b, c)) return {holeText(ctx, b, hole, l), l};
  }
  if (c.kind() == ui::Kind::Label) {
    const std::string& value = static_cast<const ui::Label&>(c).caption();
    if (same(name, "kameny")) return {pick(l, "Zbývá ", "Pegs left ") + value, l};
    if (same(name, "skore") || same(name, "aktual"))
      return {pick(l, "Skóre ", "Score ") + value, l};
    if (same(name, "trscore") || same(name, "besttr"))
      return {pick(l, "Nejlepší Triangle ", "Best Triangle ") + value, l};
    if (same(name, "crscore") || same(name, "bestcr"))
      return {pick(l, "Nejlepší Cross ", "Best Cross ") + value, l};
  }
  return {c.hint(), l};
}

std::string pegsLeft(int n, Language l) {
  if (l == Language::English) return number(n) + (n == 1 ? " peg left" : " pegs left");
  if (n == 1) return "zbývá 1 kámen";
  if (n >= 2 && n <= 4) return "zbývají " + number(n) + " kameny";
  return "zbývá " + number(n) + " kamenů";
}

std::string scoreAndPegs(int score, int stones, Language l) {
  return pick(l, "Skóre ", "Score ") + number(score) + ", " + pegsLeft(stones, l) + ".";
}

std::string boardName(Board b) { return b == Board::Triangle ? "Triangle" : "Cross"; }

std::string welcomeText(Language l) {
  return pick(l,
              "Tiberlund, solitér. Vyberte hru: šipka vlevo Triangle, šipka vpravo Cross, "
              "potom Enter. Klávesa I řekne stav hry, V vypne řeč.",
              "Tiberlund, peg solitaire. Choose the game: Left arrow for the Triangle, Right "
              "arrow for the Cross, then Enter. The key I tells the state of the game, V turns "
              "speech off.");
}

std::string helpText(Language page) {
  return pick(page,
              "Nápověda. Cíl hry: skoky odebírejte kameny, až na desce zůstane jediný. Vyberte "
              "kámen a pak volnou díru o dvě místa dál: kámen přeskočí souseda a ten z desky "
              "zmizí. Každý skok dává 50 bodů, poslední kámen přidá 1000 bodů. Dvě desky: kříž "
              "má 33 děr a 32 kamenů, skáče se vodorovně a svisle. Trojúhelník má 15 děr a 14 "
              "kamenů, skáče se podél řad i šikmo. Klávesy: šipky posouvají kurzor po desce, "
              "Enter nebo mezerník vybere kámen a skočí, Backspace vrátí poslední skok, H "
              "napoví, I řekne stav hry, Control S ukáže skóre a Enter ho uloží, F2 začne "
              "novou hru, Escape zavře panel.",
              "Help. The aim: remove pegs by jumping until only one is left on the board. Choose "
              "a peg, then a free hole two places away: the peg jumps over its neighbour, which "
              "leaves the board. Each jump scores 50 points; the last peg adds 1000. Two boards: "
              "the Cross has 33 holes and 32 pegs; pegs jump across and up or down. The "
              "Triangle has 15 holes and 14 pegs; pegs jump along its rows and its slopes. "
              "Keys: the arrows move the cursor on the board, Enter or Space chooses a peg and "
              "jumps, Backspace takes back the last jump, H gives a hint, I tells the state of "
              "the game, Control S shows the score and Enter stores it, F2 starts a new game, "
              "Escape closes a panel.");
}

std::string aboutText(Language l) {
  return pick(l,
              "O hře. Tiberlund, 2026, verze 1.0. Solitér pro jednoho hráče: kříž a trojúhelník. "
              "Návrh a program Quillon Games. Obrázky, zvuky a hudba Quillon Games studio, vše "
              "vlastní tvorba. Vydává Tiberlund Publishing. Díky, že hrajete!",
              "About. Tiberlund, 2026, version 1.0. Peg solitaire for one player: the Cross and "
              "the Triangle. Design and code Quillon Games. Pictures, sound and music Quillon "
              "Games studio, all our own. Published by Tiberlund Publishing. Thanks for playing!");
}

std::string menuText(const core::Context& ctx, Language l) {
  std::string text = "Menu";
  const char* rows[] = {"novahra", "newgame", "napoveda", "helps", "hiskore",
                        "hiscore", "info",    "konec",    "quit"};
  const char* sep = ": ";
  for (const char* row : rows) {
    const ui::Control& entry = ctx.control(row);
    if (!entry.visible()) continue;
    text += sep + controlName(ctx, entry, l).text;
    sep = ", ";
  }
  return text + ".";
}

std::string scorePanelText(const core::Context& ctx, Language l) {
  std::string text = pick(l, "Skóre ", "Score ") + caption(ctx, "aktual") +
                     pick(l, ". Nejlepší skóre: Triangle ", ". Best scores: Triangle ") +
                     caption(ctx, "trscore") + ", Cross " + caption(ctx, "crscore") + ". ";
  return text + (ctx.control("saveok").visible()
                     ? pick(l, "Nový rekord: Enter ho uloží.", "A new best: Enter stores it.")
                     : pick(l, "Rekord desky nepřekonán.", "Not above the board's best."));
}

std::string bestPanelText(const core::Context& ctx, Language l) {
  return pick(l, "Nejlepší skóre: Triangle ", "Best scores: Triangle ") + caption(ctx, "besttr") +
         ", Cross " + caption(ctx, "bestcr") + ".";
}

std::string sendPanelText(Language l) {
  return pick(l,
              "Odeslání skóre e-mailem. Vyplňte přezdívku, e-mail a server SMTP, zvolte desky "
              "a odešlete Enterem. Tabulátor přechází mezi poli.",
              "Sending the scores by e-mail. Fill in the nickname, the e-mail and the SMTP "
              "server, choose the boards and send with Enter. Tab moves between the fields.");
}

std::string panelName(const std::string& panel, Language l) {
  if (panel == "help") return pick(l, "nápověda", "help");
  if (panel == "about") return pick(l, "o hře", "about");
  if (panel == "showscore") return pick(l, "skóre", "score");
  if (panel == "best") return pick(l, "nejlepší skóre", "best scores");
  if (panel == "sendonline") return pick(l, "odeslání skóre", "sending the scores");
  if (panel == "menubig") return pick(l, "menu", "menu");
  return panel;
}

std::string jumpText(Board b, int from, int to, int score, int stones, Language l) {
  const Spot f = holeSpot(b, from), t = holeSpot(b, to);
  std::string text = l == Language::Czech
                         ? "Skok z řádku " + number(f.row) + ", sloupce " + number(f.column) +
                               " na řádek " + number(t.row) + ", sloupec " + number(t.column) + ". "
                         : "Jump from row " + number(f.row) + ", column " + number(f.column) +
                               " to row " + number(t.row) + ", column " + number(t.column) + ". ";
  return text + scoreAndPegs(score, stones, l);
}

std::string infoText(const core::Context& ctx, Language l) {
  if (ctx.control("welcome").visible()) return welcomeText(l);
  const Board b = ctx.triangleActive() ? Board::Triangle : Board::Cross;
  std::string text = boardName(b) + ". " + scoreAndPegs(ctx.gs.score, ctx.gs.stonesLeft, l);
  const bool selected = b == Board::Cross ? ctx.gs.crossSelected : ctx.gs.triangleSelected;
  const int chosen = b == Board::Cross ? ctx.gs.crossSelectedPeg : ctx.gs.triangleSelectedPeg;
  if (selected && chosen >= 1 && chosen <= pegCount(b)) {
    if (int hole = holeUnder(b, ctx.control(pegName(b, chosen))))
      text += pick(l, " Vybrán kámen: ", " Peg chosen: ") + spotText(b, hole, l) + ".";
  }
  return text;
}

}  // namespace app
