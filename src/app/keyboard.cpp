#include "app/keyboard.h"

namespace app {

namespace {

// The panels that a close picture closes, and their close pictures.
struct Closer {
  const char* panel;
  const char* close;
};
constexpr Closer kClosers[] = {
    {"sendonline", "Image26"}, {"about", "Image24"}, {"best", "Image20"},
    {"showscore", "Image23"},  {"help", "Image7"},
};

bool isArrow(ui::Key k) {
  return k == ui::Key::Left || k == ui::Key::Right || k == ui::Key::Up || k == ui::Key::Down;
}

// A key that a text box has no use for: it acts from the box too.
bool dialogKey(const ui::KeyPress& k) {
  if (k.alt) return false;
  if (k.key == ui::Key::Letter)
    return k.ctrl && (k.letter == 'n' || k.letter == 'q' || k.letter == 's');
  return !k.ctrl && (k.key == ui::Key::Escape || k.key == ui::Key::F1 || k.key == ui::Key::F2 ||
                     k.key == ui::Key::F10);
}

// The keys of the slopes, laid out as on the keypad (7, 9, 1, 3).
bool isSlope(ui::Key k) {
  return k == ui::Key::Home || k == ui::Key::PageUp || k == ui::Key::End || k == ui::Key::PageDown;
}

}  // namespace

void Keyboard::key(const ui::KeyPress& k) {
  const ui::Control* focus = ctx_.form.focused();
  if (focus && focus->kind() == ui::Kind::Edit) {
    // An edit box keeps every key it uses; Enter sends the form it lies on,
    // and Up and Down move the focus on. As in a desktop dialog, the keys a
    // text box has no use for act as from the form's other controls: Escape
    // closes the form, the function keys and Ctrl+N, Ctrl+Q and Ctrl+S do
    // what they do everywhere (Ctrl+Z and Backspace stay the box's).
    if (k.key == ui::Key::Enter && !k.repeat && topmostPanel() == ctx_.form.find("sendonline"))
      press("send");
    if ((k.key == ui::Key::Up || k.key == ui::Key::Down) && !k.alt && !k.ctrl)
      focus_.step(k.key == ui::Key::Up);
    if (!dialogKey(k)) return;
  }
  if (k.alt || (k.repeat && !isArrow(k.key))) return;
  if (k.key == ui::Key::Letter) return letter(k);
  if (k.ctrl) return;
  if (k.shift && (isArrow(k.key) || isSlope(k.key)) && jump(k)) return;
  switch (k.key) {
    case ui::Key::Backspace:
      return moveBack();
    case ui::Key::F1:
      return help();
    case ui::Key::F2:
      return newGame();
    case ui::Key::F10:
      return focus_.toMenu();
    case ui::Key::Escape:
      return closeTopmostPanel();
    case ui::Key::Enter:
      return enter(false);
    case ui::Key::Space:
      return enter(true);
    case ui::Key::Tab:  // the form walks the stops
      return;
    default:
      if (isArrow(k.key)) arrow(k.key);
      return;
  }
}

void Keyboard::letter(const ui::KeyPress& k) {
  if (k.ctrl) {
    switch (k.letter) {
      case 'z':
        return moveBack();
      case 'n':
        return newGame();
      case 'q':
        return quit();
      case 's':
        return saveScore();
      default:
        return;
    }
  }
  if (k.letter == 'm') switchMusic();
  if (k.letter == 's') switchSounds();
  if (k.letter == 'h' && onHint && !focus_.panelOpen()) onHint();
  if (k.letter == 'v' && onSpeech) onSpeech();
  if (k.letter == 'i' && onInfo) onInfo();
  if (k.letter == 'r' && onBoardView) onBoardView();
  if (k.letter == 'j' && onJumps) onJumps();
}

void Keyboard::enter(bool space) {
  if (focus_.overlayOpen()) return panelKey(space);
  clickUnderCursor();
}

void Keyboard::panelKey(bool space) {
  // A focus that shows took Enter and Space already (the form clicks it); here
  // it does not show, or lies on no control a click reaches. A stop of the
  // panel that keeps it still (a click on the board hid its ring) takes the
  // key, else the panel's default does; the sending form is sent by Enter
  // alone.
  ui::Control* top = topmostPanel();
  if (!space && top == ctx_.form.find("sendonline")) {
    press("send");
    return;
  }
  ui::Control* focused = ctx_.form.focused();
  const bool onPanel = focused && focused->parent() == top && focus_.onOtherStop();
  ui::Control* target = onPanel ? focused : panelDefault();
  if (space && target == &ctx_.control("send")) return;
  if (target && !target->focusable()) ctx_.form.activate(*target);
}

ui::Control* Keyboard::panelDefault() const {
  ui::Control* top = topmostPanel();
  if (!top) return nullptr;
  if (top == ctx_.form.find("sendonline")) return &ctx_.control("send");
  if (top == ctx_.form.find("showscore") && ui::reachableAtCentre(ctx_.control("saveok")))
    return &ctx_.control("saveok");
  for (const Closer& c : kClosers)
    if (ctx_.form.find(c.panel) == top) return &ctx_.control(c.close);
  return nullptr;
}

void Keyboard::clickUnderCursor() {
  // A focus that shows took Enter and Space already; without it the welcome
  // panel has no choice to start.
  if (welcomeShows() || !cursor_.usable()) return;
  ctx_.form.activate(cursor_.holeControl());
}

void Keyboard::arrow(ui::Key k) {
  const bool back = k == ui::Key::Left || k == ui::Key::Up;
  if (welcomeShows()) {
    // Left and Right choose the board; the close picture is Tab's.
    if (k == ui::Key::Left || k == ui::Key::Right)
      choose(k == ui::Key::Left ? Choice::Triangle : Choice::Cross);
    return;
  }
  // While a panel is open the arrows walk the stops: the cursor waits.
  if (focus_.overlayOpen()) {
    if (ctx_.form.focusShown() && focus_.onOtherStop()) return focus_.step(back);
    return focus_.show();
  }
  // Off the board the arrows walk the stops; the first one after the mouse
  // shows the focus where it is on an open panel.
  if (!focus_.onBoard()) {
    if (ctx_.form.focusShown() && focus_.onOtherStop()) return focus_.step(back);
    if (!ctx_.form.focusShown() && focus_.panelOpen()) return focus_.show();
  }
  cursor_.step(k == ui::Key::Left    ? game::Step::Left
               : k == ui::Key::Right ? game::Step::Right
               : k == ui::Key::Up    ? game::Step::Up
                                     : game::Step::Down);
  focus_.toBoard();
}

bool Keyboard::jump(const ui::KeyPress& k) {
  if (focus_.panelOpen()) return false;
  const bool triangle = ctx_.triangleActive();
  if (!(triangle ? ctx_.gs.triangleSelected : ctx_.gs.crossSelected)) return false;
  // The ways, in holes across and rows down. Shift with an arrow jumps where
  // the arrow pressed twice takes the ring: on the Triangle Up and Down follow
  // the slope the ring follows (up to the right, down to the left), and the
  // keypad's corners take the four slopes (Home up to the left, Page Up up to
  // the right, End down to the left, Page Down down to the right).
  struct Way {
    ui::Key key;
    bool triangle;
    int across, down;
  };
  static constexpr Way kWays[] = {
      {ui::Key::Left, false, -1, 0}, {ui::Key::Right, false, 1, 0},
      {ui::Key::Up, false, 0, -1},   {ui::Key::Down, false, 0, 1},
      {ui::Key::Left, true, -1, 0},  {ui::Key::Right, true, 1, 0},
      {ui::Key::Up, true, 1, -1},    {ui::Key::Down, true, -1, 1},
      {ui::Key::Home, true, -1, -1}, {ui::Key::PageUp, true, 1, -1},
      {ui::Key::End, true, -1, 1},   {ui::Key::PageDown, true, 1, 1},
  };
  const Way* way = nullptr;
  for (const Way& w : kWays)
    if (w.key == k.key && w.triangle == triangle) way = &w;
  if (!way) return false;
  // One step that way in the layout's pixels: on the Cross 48 each way; on
  // the Triangle 60 along a row, 30 across and 48 down along a slope.
  const int dx = way->across * (!triangle ? 48 : way->down == 0 ? 60 : 30);
  const int dy = way->down * 48;
  const int pegNumber = triangle ? ctx_.gs.triangleSelectedPeg : ctx_.gs.crossSelectedPeg;
  const ui::Control& peg =
      ctx_.control((triangle ? "smallb" : "small") + std::to_string(pegNumber));
  const std::vector<game::Place> holes =
      cursor_.holes(triangle ? game::Board::Triangle : game::Board::Cross);
  int to = 0;
  for (std::size_t i = 0; i < holes.size(); ++i)
    if (holes[i].left == peg.left() + 2 * dx && holes[i].top == peg.top() + 2 * dy)
      to = static_cast<int>(i) + 1;
  if (to == 0) return true;  // off the board: no jump, and the ring stays
  cursor_.moveTo(to);
  focus_.toBoard();
  // A peg on the hole would take the click: that is no jump, and the key
  // chooses no other peg.
  const ui::Control& hole = cursor_.holeControl();
  if (ctx_.form.hitTest(ui::Form::centreX(hole), ui::Form::centreY(hole)) == &hole)
    ctx_.form.activate(hole);
  return true;
}

void Keyboard::choose(Choice c) {
  // The stop's ring goes round the word and its icon, the button of the
  // start line.
  ctx_.form.showFocus(&ctx_.control(c == Choice::Triangle ? "Image14" : "Image15"));
}

void Keyboard::pointerPressed() { cursor_.hide(); }

void Keyboard::moveBack() { press(ctx_.triangleActive() ? "back2" : "back1"); }

void Keyboard::newGame() { pressEntry("novahra", "newgame"); }

void Keyboard::help() { pressEntry("napoveda", "helps"); }

void Keyboard::quit() {
  // The welcome panel covers the menu; its own close picture quits too.
  if (!pressEntry("konec", "quit") && welcomeShows()) press("Image18");
}

void Keyboard::saveScore() { pressEntry("uloz", "savescore"); }

void Keyboard::closeTopmostPanel() {
  ui::Control* top = topmostPanel();
  if (!top) return;
  for (const Closer& c : kClosers)
    if (ctx_.form.find(c.panel) == top) press(c.close);
}

void Keyboard::switchMusic() {
  musicOn_ = !musicOn_;
  if (ui::MusicOutput* music = ctx_.services().music) music->setEnabled(musicOn_);
}

void Keyboard::switchSounds() {
  soundsOn_ = !soundsOn_;
  if (ui::SoundPlayer* sound = ctx_.services().sound) sound->setEnabled(soundsOn_);
}

bool Keyboard::pressEntry(const char* czech, const char* english) {
  const ui::Control& cz = ctx_.control(czech);
  return press(cz.visible() ? czech : english);
}

bool Keyboard::press(const char* name) { return ctx_.form.press(ctx_.control(name)); }

ui::Control* Keyboard::topmostPanel() const {
  auto order = ctx_.form.stacked();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (!(*it)->visible()) continue;
    for (const Closer& c : kClosers)
      if (ctx_.form.find(c.panel) == *it) return *it;
  }
  return nullptr;
}

bool Keyboard::welcomeShows() const { return ctx_.control("welcome").showing(); }

}  // namespace app
