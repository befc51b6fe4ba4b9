#include "app/speaker.h"

#include <algorithm>
#include <iterator>

#include "game/boards.h"

namespace app {

namespace {

using game::Board;

// The words, icons and menu entries that start a game.
const char* const kStarts[] = {"Image16", "Triangle", "Image14", "Image17",
                               "Cross",   "Image15",  "newgame", "novahra"};

// The language of the help page that shows.
Language helpPage(const core::Context& ctx) {
  return ctx.control("helpcz").visible() ? Language::Czech : Language::English;
}

// The panels whose opening and closing are told, lowest first: what each
// says as it opens, and its name in "Zavřeno: …" / "Closed: …". The menu
// is no overlay: the look at the panel in front passes it by.
struct PanelSeen {
  const char* name;
  bool Speaker::Look::*seen;
  bool overlay;
  const char *czech, *english;
  Utterance (*opened)(const core::Context& ctx, Language l);
};
const PanelSeen kPanels[] = {
    {"menubig", &Speaker::Look::menubig, false, "menu", "menu",
     [](const core::Context& ctx, Language l) {
       return Utterance{menuText(ctx, l), l};
     }},
    {"help", &Speaker::Look::help, true, "nápověda", "help",
     [](const core::Context& ctx, Language) {
       const Language page = helpPage(ctx);
       return Utterance{helpText(page, ctx.form.padInput()), page};
     }},
    {"showscore", &Speaker::Look::showscore, true, "skóre", "score",
     [](const core::Context& ctx, Language l) {
       return Utterance{scorePanelText(ctx, l, ctx.form.padInput()), l};
     }},
    {"best", &Speaker::Look::best, true, "nejlepší skóre", "best scores",
     [](const core::Context& ctx, Language l) {
       return Utterance{bestPanelText(ctx, l), l};
     }},
    {"about", &Speaker::Look::about, true, "o hře", "about",
     [](const core::Context&, Language l) {
       return Utterance{aboutText(l), l};
     }},
    {"sendonline", &Speaker::Look::sendonline, true, "odeslání skóre", "sending the scores",
     [](const core::Context& ctx, Language l) {
       return Utterance{sendPanelText(l, ctx.form.padInput()), l};
     }},
};

template <class Controls>
bool isOneOf(const ui::Control* c, const Controls& controls) {
  return c && std::find(std::begin(controls), std::end(controls), c) != std::end(controls);
}

bool isArrow(ui::Key k) {
  return k == ui::Key::Left || k == ui::Key::Right || k == ui::Key::Up || k == ui::Key::Down;
}

// The 1-based place of a control in a list of the board's images, or 0.
int placeIn(const std::vector<ui::Image*>& images, const ui::Control* c) {
  for (std::size_t i = 0; i < images.size(); ++i)
    if (images[i] == c) return static_cast<int>(i) + 1;
  return 0;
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
    speaker_.heldNote(text);
  }

 private:
  Speaker& speaker_;
  ui::Overlay* inner_;
  Ring own_;
};

// The error box, which is said as it opens, and as it closes: the box
// returns when the player has closed it.
class Speaker::Errors : public ui::ErrorBox {
 public:
  Errors(Speaker& speaker, ui::ErrorBox* inner) : speaker_(speaker), inner_(inner) {}
  void show(const std::string& title, const std::string& text) override {
    speaker_.error(text);
    if (inner_) inner_->show(title, text);
    speaker_.errorClosed();
  }

 private:
  Speaker& speaker_;
  ui::ErrorBox* inner_;
};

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
  Watched& w = watched_;
  w.welcome = &ctx_.control("welcome");
  w.level1 = &ctx_.control("level1");
  w.novahra = &ctx_.control("novahra");
  w.helpcz = &ctx_.control("helpcz");
  for (std::size_t i = 0; i < std::size(kPanels); ++i) w.panels[i] = &ctx_.control(kPanels[i].name);
  static_assert(std::size(kStarts) == std::size(Watched{}.starts));
  for (std::size_t i = 0; i < std::size(kStarts); ++i) w.starts[i] = &ctx_.control(kStarts[i]);
  w.back1 = &ctx_.control("back1");
  w.back2 = &ctx_.control("back2");
  w.saveok = &ctx_.control("saveok");
  w.monitor = ctx_.form.findTimer("Timer1");
  w.triangleCheck = &ctx_.get<ui::CheckBox>("trianglecheck");
  w.crossCheck = &ctx_.get<ui::CheckBox>("crosscheck");
  images_.emplace(ctx_.form);
  before_ = look();
}

Speaker::Look Speaker::look() const {
  const Watched& w = watched_;
  Look l;
  l.welcome = w.welcome->visible();
  l.triangle = w.level1->visible();
  l.czech = w.novahra->visible();
  l.helpCzech = w.helpcz->visible();
  static_assert(std::size(kPanels) == std::size(Watched{}.panels));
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

std::optional<Speaker::OnBoard> Speaker::onBoard(const ui::Control* c) const {
  if (!c || !images_) return std::nullopt;
  for (Board b : {Board::Cross, Board::Triangle}) {
    if (int hole = placeIn(images_->holes(b), c)) return OnBoard{b, hole};
    if (placeIn(images_->pegs(b), c) || c == &images_->mark(b)) return OnBoard{b, 0};
  }
  return std::nullopt;
}

int Speaker::cursorHole() const {
  return cursor_.board() == cursor_.activeBoard() ? cursor_.hole() : 0;
}

int Speaker::cursorOnBoard() const {
  const std::optional<OnBoard> focus = onBoard(ctx_.form.focused());
  if (!focus || !focus->hole || !cursor_.usable()) return 0;
  return focus->board == cursor_.board() ? cursor_.hole() : 0;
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
  say(frontTexts());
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

// I, R and J say where the player is while no board shows: the welcome panel.
void Speaker::info() {
  newTurn();
  if (watched_.welcome->visible()) return say(welcomeTexts(ctx_.form.padInput()));
  say(infoText(ctx_, cursorHole(), language()));
}

void Speaker::boardView() {
  newTurn();
  if (watched_.welcome->visible()) return say(welcomeTexts(ctx_.form.padInput()));
  const game::BoardPosition p = game::readPosition(*images_);
  say(boardViewText(p.board, p.pegs, language()));
}

void Speaker::jumps() {
  newTurn();
  if (watched_.welcome->visible()) return say(welcomeTexts(ctx_.form.padInput()));
  const game::BoardPosition p = game::readPosition(*images_);
  say(jumpsText(p.board, p.pegs, language()));
}

void Speaker::focusChanged(const ui::Control* c) {
  // The same control: only its ring came or went.
  if (c == focused_) return;
  focused_ = c;
  if (!c || following_ || isHole(c)) return;
  newTurn();
  named_ = c;
  say(controlName(ctx_, *c, language()));
}

void Speaker::ringChanged(const ui::Control* anchor) {
  if (!anchor) return;
  if (following_) return;
  // The focus's own ring: the focus names the control (focusChanged), but
  // for a hole, which the ring names.
  if (anchor == ctx_.form.focused() && !isHole(anchor)) return;
  // The focus named it already (a ring around the focused control).
  if (anchor == named_ && !fresh_) return;
  named_ = anchor;
  say(controlName(ctx_, *anchor, language()));
}

void Speaker::beforeKey() {
  newTurn();
  named_ = nullptr;
  keyHole_ = cursorOnBoard();
}

void Speaker::afterKey(const ui::KeyPress& k, Switches switches) {
  if (switches.music != switches_.music) say(musicText(switches.music, language()));
  if (switches.sounds != switches_.sounds) say(soundsText(switches.sounds, language()));
  switches_ = switches;
  // An arrow at the board's edge moves nothing: a short word says so. An
  // arrow with a modifier is no step of the cursor.
  if (!isArrow(k.key) || k.shift || k.ctrl || k.alt || !keyHole_) return;
  if (!fresh_ || cursorOnBoard() != keyHole_) return;  // it moved, or something was said
  say(edgeText(language()));
}

void Speaker::typed(std::string_view text) {
  newTurn();
  say(typedText(text, language()));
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

void Speaker::heldNote(const std::string& text) {
  // What long work is doing, said at once: before the work ends and before
  // what the handler did when it is over.
  say(text);
}

void Speaker::sayNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  if (!on_ || !speech_) return;
  for (const std::string& n : notes) speech_->say(n, language(), ui::Speech::Mode::Queue);
}

void Speaker::error(const std::string& text) {
  failed_ = true;
  say(errorTexts(text));
}

void Speaker::errorClosed() {
  newTurn();
  say(errorClosedText(language()));
}

void Speaker::watch() {
  const Look now = look();
  const ui::Control* clicked = clicked_;
  clicked_ = nullptr;
  // A handler that failed has said its error; what it did before is not told.
  const bool failed = failed_;
  failed_ = false;
  if (on_ && !failed) say(describe(before_, now, clicked));
  before_ = now;
  sayNotes();
}

Speaker::Texts Speaker::describe(const Look& before, const Look& now,
                                 const ui::Control* clicked) const {
  Texts out;
  tellLanguage(out, before, now);
  tellBoard(out, before, now, clicked);
  if (!tellPanels(out, before, now, clicked)) tellBoxes(out, before, now);
  return out;
}

void Speaker::tellLanguage(Texts& out, const Look& before, const Look& now) const {
  if (now.czech != before.czech)
    out.push_back(now.czech ? Utterance{"Čeština.", Language::Czech}
                            : Utterance{"English.", Language::English});
  // The help page's language, chosen on the help panel: in its own voice.
  if (now.help && before.help && now.helpCzech != before.helpCzech) {
    const Language page = now.helpCzech ? Language::Czech : Language::English;
    out.push_back({helpText(page, ctx_.form.padInput()), page});
  }
}

void Speaker::tellBoard(Texts& out, const Look& before, const Look& now,
                        const ui::Control* clicked) const {
  const Language l = language();
  if (isOneOf(clicked, watched_.starts) && !now.welcome) tellStart(out, now);
  if (clicked && (clicked == watched_.back1 || clicked == watched_.back2))
    out.push_back({before.undo && !now.undo ? pick(l, "Skok vrácen. ", "Jump taken back. ") +
                                                  scoreAndPegs(now.score, now.stones, l)
                                            : pick(l, "Není co vrátit.", "Nothing to take back."),
                   l});
  if (const std::optional<OnBoard> at = onBoard(clicked))
    tellBoardClick(out, before, now, at->board, at->hole > 0);
  // The end of a game: the monitor stops itself and shows the score panel,
  // which says the score as it opens.
  if (before.monitor && !now.monitor && now.showscore)
    out.push_back({pick(l, "Vyhráli jste!", "You won!"), l});
}

void Speaker::tellStart(Texts& out, const Look& now) const {
  const Language l = language();
  const Board b = now.triangle ? Board::Triangle : Board::Cross;
  const int full = b == Board::Triangle ? game::kTrianglePegs : game::kCrossPegs;
  // A board that starts afresh: no jump made on it yet.
  if (now.score != 0 || now.stones != full || now.undo) return;
  out.push_back(
      {boardName(b, l) + pick(l, ", nová hra, ", ", new game, ") + pegsLeft(full, l) + ".", l});
}

std::optional<Utterance> Speaker::jumpMade(const Look& before, const Look& now, Board b) const {
  const core::GameState& gs = ctx_.gs;
  if (now.stones != before.stones - 1 || !now.undo) return std::nullopt;
  const int from = holeAt(b, gs.undoMovedLeft, gs.undoMovedTop);
  const ui::Control* moved = ctx_.form.find(gs.undoMovedName);
  const int to = moved ? holeAt(b, moved->left(), moved->top()) : 0;
  if (!from || !to) return std::nullopt;
  return Utterance{jumpText(b, from, to, now.score, now.stones, language()), language()};
}

std::optional<Utterance> Speaker::pegChosen(Board b) const {
  const int n = b == Board::Triangle ? ctx_.gs.triangleSelectedPeg : ctx_.gs.crossSelectedPeg;
  if (n < 1 || n > static_cast<int>(images_->pegs(b).size())) return std::nullopt;
  const ui::Control& chosen = images_->peg(b, n);
  const int at = holeAt(b, chosen.left(), chosen.top());
  if (!at) return std::nullopt;
  const Language l = language();
  return Utterance{pick(l, "Vybrán kolíček: ", "Peg chosen: ") + spotText(b, at, l) + ".", l};
}

void Speaker::tellBoardClick(Texts& out, const Look& before, const Look& now, Board b,
                             bool onHole) const {
  const Language l = language();
  const bool tri = b == Board::Triangle;
  const bool wasSelected = tri ? before.triangleSelected : before.crossSelected;
  const bool selected = tri ? now.triangleSelected : now.crossSelected;
  std::optional<Utterance> told = jumpMade(before, now, b);
  if (!told && !wasSelected && selected) told = pegChosen(b);
  if (!told && wasSelected && !selected)
    told = {onHole ? pick(l, "Sem skočit nelze, výběr zrušen.", "No jump there; choice dropped.")
                   : pick(l, "Výběr zrušen.", "Choice dropped."),
            l};
  if (!told && onHole && !wasSelected)
    told = {pick(l, "Nejdřív vyberte kolíček.", "Choose a peg first."), l};
  if (told) out.push_back(*told);
}

bool Speaker::tellPanels(Texts& out, const Look& before, const Look& now,
                         const ui::Control* clicked) const {
  const Language l = language();
  bool opened = false;
  for (std::size_t i = 0; i < std::size(kPanels); ++i) {
    const PanelSeen& p = kPanels[i];
    if (before.*p.seen || !(now.*p.seen)) continue;
    opened = true;
    out.push_back(p.opened(ctx_, l));
    // A panel that opens with the focus in one of its text boxes (the
    // sending form in its nickname) names that box too.
    const ui::Control* focus = ctx_.form.focused();
    if (focus && focus->kind() == ui::Kind::Edit && focus->parent() == watched_.panels[i])
      out.push_back(controlName(ctx_, *focus, l));
  }
  if (opened) return true;
  if (clicked && clicked == watched_.saveok && before.showscore && !now.showscore) {
    out.push_back({pick(l, "Skóre uloženo.", "Score stored."), l});
    return false;
  }
  for (const PanelSeen& p : kPanels)
    if (before.*p.seen && !(now.*p.seen))
      out.push_back(
          {std::string(pick(l, "Zavřeno: ", "Closed: ")) + pick(l, p.czech, p.english) + ".", l});
  return false;
}

void Speaker::tellBoxes(Texts& out, const Look& before, const Look& now) const {
  const Language l = language();
  if (now.triangleCheck != before.triangleCheck)
    out.push_back(controlName(ctx_, *watched_.triangleCheck, l));
  if (now.crossCheck != before.crossCheck)
    out.push_back(controlName(ctx_, *watched_.crossCheck, l));
}

Speaker::Texts Speaker::frontTexts() const {
  const Language l = language();
  if (watched_.welcome->visible()) return welcomeTexts(ctx_.form.padInput());
  // The panel in front, else the game.
  const PanelSeen* front = nullptr;
  for (std::size_t i = 0; i < std::size(kPanels); ++i)
    if (kPanels[i].overlay && watched_.panels[i]->visible()) front = &kPanels[i];
  if (front) return {front->opened(ctx_, l)};
  return {{infoText(ctx_, cursorHole(), l), l}};
}

}  // namespace app
