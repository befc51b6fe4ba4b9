#include "app/speaker.h"

#include <initializer_list>
#include <iterator>

#include "game/boards.h"

namespace app {

namespace {

using game::Board;

const char* const kStarts[] = {"Image16", "Triangle", "Image14", "Image17",
                               "Cross",   "Image15",  "newgame", "novahra"};

// The panels whose opening is told, lowest first.
struct PanelSeen {
  const char* name;
  bool Speaker::Look::*seen;
};
constexpr PanelSeen kPanels[] = {
    {"menubig", &Speaker::Look::menubig},     {"help", &Speaker::Look::help},
    {"showscore", &Speaker::Look::showscore}, {"best", &Speaker::Look::best},
    {"about", &Speaker::Look::about},         {"sendonline", &Speaker::Look::sendonline},
};
static_assert(std::size(kPanels) == 6, "Speaker::Watched::panels holds one per panel");

// Whether the control is one of the named ones.
template <class Names>
bool isOneOf(const ui::Control* c, const Names& names) {
  if (!c) return false;
  for (const char* n : names)
    if (c->form().find(n) == c) return true;
  return false;
}
bool isOneOf(const ui::Control* c, std::initializer_list<const char*> names) {
  return isOneOf<std::initializer_list<const char*>>(c, names);
}

bool isArrow(ui::Key k) {
  return k == ui::Key::Left || k == ui::Key::Right || k == ui::Key::Up || k == ui::Key::Down;
}

}  // namespace

// The window's overlay, which tells the speaker of rings and notes.
class Speaker::Overlay : public ui::Overlay {
 public:
  Overlay(Speaker& speaker, ui::Overlay* inner) : speaker_(speaker), inner_(inner) {}
  void setRing(const Ring& ring) override {
    const bool changed = !(ring == this->ring());
    if (inner_)
      inner_->setRing(ring);
    else
      own_ = ring;
    if (changed) speaker_.ringChanged(ring.anchor);
  }
  const Ring& ring() const override { return inner_ ? inner_->ring() : own_; }
  void showNote(const std::string& text) override {
    if (inner_) inner_->showNote(text);
    speaker_.note(text);
  }
  void holdNote(const std::string& text) override {
    if (inner_) inner_->holdNote(text);
    speaker_.note(text);
  }

 private:
  Speaker& speaker_;
  ui::Overlay* inner_;
  Ring own_;
};

// The error box, which is said as it opens.
class Speaker::Errors : public ui::ErrorBox {
 public:
  Errors(Speaker& speaker, ui::ErrorBox* inner) : speaker_(speaker), inner_(inner) {}
  void show(const std::string& title, const std::string& text) override {
    speaker_.error(text);
    if (inner_) inner_->show(title, text);
  }

 private:
  Speaker& speaker_;
  ui::ErrorBox* inner_;
};

namespace {

// A hole of either board: button1.., buttonb1...
bool isHole(const ui::Control& c) { return c.name().rfind("button", 0) == 0; }

}  // namespace

Speaker::Speaker(core::Context ctx, const game::BoardCursor& cursor) : ctx_(ctx), cursor_(cursor) {}

Speaker::~Speaker() = default;

ui::Services Speaker::watchServices(const ui::Services& given) {
  ui::Services s = given;
  speech_ = given.speech;
  if (!speech_) return s;
  overlay_ = std::make_unique<Overlay>(*this, given.overlay);
  errors_ = std::make_unique<Errors>(*this, given.errors);
  s.overlay = overlay_.get();
  // The error box stays absent where none was given: then errors are not shown.
  if (given.errors) s.errors = errors_.get();
  return s;
}

void Speaker::attach() {
  // Each click handler first writes down the control it runs for and begins
  // a turn; the check
  // boxes, which toggle themselves, get one that only does that.
  std::vector<ui::Control*> todo{&ctx_.form};
  while (!todo.empty()) {
    ui::Control* c = todo.back();
    todo.pop_back();
    for (ui::Control* child : c->children()) todo.push_back(child);
    if (c->kind() == ui::Kind::Check && !c->onClick) c->onClick = [this] { newTurn(); };
    if (!c->onClick) continue;
    c->onClick = [this, c, handler = std::move(c->onClick)] {
      // A click is an action of its own, also one that the focus's Enter
      // makes without a key handler.
      clicked_ = c;
      newTurn();
      handler();
    };
  }
  // The controls looked at after every handler, found once.
  watched_.welcome = &ctx_.control("welcome");
  watched_.level1 = &ctx_.control("level1");
  watched_.novahra = &ctx_.control("novahra");
  watched_.helpcz = &ctx_.control("helpcz");
  for (std::size_t i = 0; i < std::size(kPanels); ++i)
    watched_.panels[i] = &ctx_.control(kPanels[i].name);
  watched_.monitor = ctx_.form.findTimer("Timer1");
  watched_.triangleCheck = &ctx_.get<ui::CheckBox>("trianglecheck");
  watched_.crossCheck = &ctx_.get<ui::CheckBox>("crosscheck");
  before_ = look();
}

Speaker::Look Speaker::look() const {
  const Watched& w = watched_;
  Look l;
  l.welcome = w.welcome->visible();
  l.triangle = w.level1->visible();
  l.czech = w.novahra->visible();
  l.helpCzech = w.helpcz->visible();
  for (std::size_t i = 0; i < std::size(kPanels); ++i) l.*kPanels[i].seen = w.panels[i]->visible();
  l.crossSelected = ctx_.gs.crossSelected;
  l.triangleSelected = ctx_.gs.triangleSelected;
  l.score = ctx_.gs.score;
  l.stones = ctx_.gs.stonesLeft;
  l.undo = ctx_.gs.undoAvailable;
  l.monitor = w.monitor && w.monitor->enabled();
  l.triangleCheck = w.triangleCheck->checked();
  l.crossCheck = w.crossCheck->checked();
  return l;
}

void Speaker::say(const Utterance& u) {
  if (!on_ || !speech_ || u.text.empty()) return;
  speech_->say(u.text, u.language, fresh_ ? ui::Speech::Mode::Interrupt : ui::Speech::Mode::Queue);
  fresh_ = false;
}

void Speaker::setOn(bool on) {
  if (on == on_) return;
  if (!on) {
    newTurn();
    say(pick(language(), "Řeč vypnuta.", "Speech off."));
    on_ = false;
    return;
  }
  on_ = true;
  newTurn();
  say(pick(language(), "Řeč zapnuta.", "Speech on."));
  say(frontText());
}

void Speaker::toggle() {
  chosen_ = true;
  setOn(!on_);
}

void Speaker::askDesktop() {
  if (!speech_) return;
  ui::WindowThread* thread = ctx_.services().thread;
  if (!thread) return;
  speech_->askScreenReader([this, thread](bool running) {
    if (running)
      thread->post([this] {
        if (!chosen_) setOn(true);
      });
  });
}

void Speaker::info() {
  newTurn();
  say(infoText(ctx_, language()));
}

void Speaker::focusChanged(const ui::Control* c) {
  // The same control: only its ring came or went.
  if (c == focused_) return;
  focused_ = c;
  if (!c || following_ || isHole(*c)) return;
  newTurn();
  named_ = c;
  say(controlName(ctx_, *c, language()));
}

void Speaker::ringChanged(const ui::Control* anchor) {
  if (!anchor) return;
  if (following_) return;
  // The focus's own ring: the focus names the control (focusChanged), but
  // for a hole, which the ring names.
  if (anchor == ctx_.form.focused() && !isHole(*anchor)) return;
  // The focus named it already (a ring around the focused control).
  if (anchor == named_ && !fresh_) return;
  named_ = anchor;
  say(controlName(ctx_, *anchor, language()));
}

void Speaker::beforeKey() {
  newTurn();
  named_ = nullptr;
  keyHole_ = cursor_.usable() ? cursor_.hole() : 0;
}

void Speaker::afterKey(const ui::KeyPress& k) {
  // An arrow at the board's edge moves nothing: the hole is said again.
  if (!isArrow(k.key) || !keyHole_ || !cursor_.usable() || cursor_.hole() != keyHole_) return;
  if (!fresh_) return;  // something was said for the key
  say(holeText(ctx_, cursor_.board(), cursor_.hole(), language()));
}

void Speaker::note(const std::string& text) {
  notes_.push_back(text);
  // A note shown outside a handler is said soon after; one shown by a
  // handler, after what the handler did.
  ui::WindowThread* thread = ctx_.services().thread;
  if (notesPosted_ || !thread) return;
  notesPosted_ = true;
  thread->post([this] {
    notesPosted_ = false;
    sayNotes();
  });
}

void Speaker::sayNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  if (!on_ || !speech_) return;
  for (const std::string& n : notes) speech_->say(n, language(), ui::Speech::Mode::Queue);
}

void Speaker::error(const std::string& text) {
  failed_ = true;
  say(pick(language(), "Chyba: ", "Error: ") + text);
}

void Speaker::watch() {
  const Look now = look();
  const ui::Control* clicked = clicked_;
  clicked_ = nullptr;
  // A handler that failed has said its error; what it did before is not told.
  const bool failed = failed_;
  failed_ = false;
  if (on_ && !failed)
    for (const std::string& text : describe(before_, now, clicked)) say(text);
  before_ = now;
  sayNotes();
}

std::vector<std::string> Speaker::describe(const Look& before, const Look& now,
                                           const ui::Control* clicked) const {
  std::vector<std::string> out;
  const Language l = language();
  if (now.czech != before.czech) out.push_back(now.czech ? "Čeština." : "English.");
  if (isOneOf(clicked, kStarts)) {
    const Board b = now.triangle ? Board::Triangle : Board::Cross;
    const int full = b == Board::Triangle ? game::kTrianglePegs : game::kCrossPegs;
    if (now.score == 0 && now.stones == full && !now.undo && !now.welcome)
      out.push_back(boardName(b) + pick(l, ", nová hra, ", ", new game, ") + pegsLeft(full, l) +
                    ".");
  }
  if (isOneOf(clicked, {"back1", "back2"})) {
    if (before.undo && !now.undo)
      out.push_back(pick(l, "Skok vrácen. ", "Jump taken back. ") +
                    scoreAndPegs(now.score, now.stones, l));
    else
      out.push_back(pick(l, "Není co vrátit.", "Nothing to take back."));
  }
  if (clicked) boardClick(out, before, now, *clicked);

  // The end of a game: the monitor stops itself and shows the score panel.
  const bool won = before.monitor && !now.monitor && now.showscore;
  const bool pad = ctx_.form.padInput();
  if (won) out.push_back(pick(l, "Vyhráli jste! ", "You won! ") + scorePanelText(ctx_, l, pad));

  bool opened = false;
  for (const PanelSeen& p : kPanels) {
    if (before.*p.seen || !(now.*p.seen)) continue;
    opened = true;
    const std::string name = p.name;
    if (name == "showscore" && !won) out.push_back(scorePanelText(ctx_, l, pad));
    if (name == "best") out.push_back(bestPanelText(ctx_, l));
    if (name == "menubig") out.push_back(menuText(ctx_, l));
    if (name == "help")
      out.push_back(helpText(now.helpCzech ? Language::Czech : Language::English, pad));
    if (name == "about") out.push_back(aboutText(l));
    if (name == "sendonline") out.push_back(sendPanelText(l, pad));
  }
  // The help page's language, chosen on the help panel.
  if (now.help && before.help && now.helpCzech != before.helpCzech)
    out.push_back(helpText(now.helpCzech ? Language::Czech : Language::English, pad));
  if (!opened) {
    if (isOneOf(clicked, {"saveok"}) && before.showscore && !now.showscore)
      out.push_back(pick(l, "Skóre uloženo.", "Score stored."));
    else
      for (const PanelSeen& p : kPanels)
        if (before.*p.seen && !(now.*p.seen))
          out.push_back(pick(l, "Zavřeno: ", "Closed: ") + panelName(p.name, l) + ".");
    if (now.triangleCheck != before.triangleCheck)
      out.push_back(controlName(ctx_, ctx_.control("trianglecheck"), l).text);
    if (now.crossCheck != before.crossCheck)
      out.push_back(controlName(ctx_, ctx_.control("crosscheck"), l).text);
  }
  return out;
}

void Speaker::boardClick(std::vector<std::string>& out, const Look& before, const Look& now,
                         const ui::Control& clicked) const {
  const ui::Control& level1 = ctx_.control("level1");
  const bool onTriangle = clicked.parent() == &level1;
  const bool onCross = clicked.parent() == &ctx_.form;
  if (!onTriangle && !onCross) return;
  const Board b = onTriangle ? Board::Triangle : Board::Cross;
  const std::string& name = clicked.name();
  const std::string holePrefix = onTriangle ? "buttonb" : "button";
  const std::string pegPrefix = onTriangle ? "smallb" : "small";
  // The Cross's controls lie on the window, the Triangle's on its panel.
  const bool hole = name.rfind(holePrefix, 0) == 0;
  const bool peg = name.rfind(pegPrefix, 0) == 0;
  const bool mark = name == (onTriangle ? "bily2" : "bily");
  if (!hole && !peg && !mark) return;
  const Language l = language();
  const core::GameState& gs = ctx_.gs;
  const bool wasSelected = onTriangle ? before.triangleSelected : before.crossSelected;
  const bool selected = onTriangle ? now.triangleSelected : now.crossSelected;

  if (now.stones == before.stones - 1 && now.undo) {
    const int from = holeAt(b, gs.undoMovedLeft, gs.undoMovedTop);
    const ui::Control* moved = ctx_.form.find(gs.undoMovedName);
    const int to = moved ? holeAt(b, moved->left(), moved->top()) : 0;
    if (from && to) {
      out.push_back(jumpText(b, from, to, now.score, now.stones, l));
      return;
    }
  }
  if (!wasSelected && selected) {
    const int n = onTriangle ? gs.triangleSelectedPeg : gs.crossSelectedPeg;
    const ui::Control* chosen = ctx_.form.find(pegPrefix + std::to_string(n));
    const int at = chosen ? holeAt(b, chosen->left(), chosen->top()) : 0;
    if (at) out.push_back(pick(l, "Vybrán kámen: ", "Peg chosen: ") + spotText(b, at, l) + ".");
    return;
  }
  if (wasSelected && !selected) {
    out.push_back(hole
                      ? pick(l, "Sem skočit nelze, výběr zrušen.", "No jump there; choice dropped.")
                      : pick(l, "Výběr zrušen.", "Choice dropped."));
    return;
  }
  if (hole && !wasSelected) out.push_back(pick(l, "Nejdřív vyberte kámen.", "Choose a peg first."));
}

std::string Speaker::frontText() const {
  const Language l = language();
  const bool pad = ctx_.form.padInput();
  if (ctx_.control("welcome").visible()) return welcomeText(l, pad);
  // The panel in front, else the game.
  const char* front = nullptr;
  for (const char* p : {"help", "showscore", "best", "about", "sendonline"})
    if (ctx_.control(p).visible()) front = p;
  if (!front) return infoText(ctx_, l);
  const std::string name = front;
  if (name == "help")
    return helpText(ctx_.control("helpcz").visible() ? Language::Czech : Language::English, pad);
  if (name == "showscore") return scorePanelText(ctx_, l, pad);
  if (name == "best") return bestPanelText(ctx_, l);
  if (name == "about") return aboutText(l);
  return sendPanelText(l, pad);
}

}  // namespace app
