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

}  // namespace

void Keyboard::key(const ui::KeyPress& k) {
  const ui::Control* focus = ctx_.form.focused();
  if (focus && focus->kind() == ui::Kind::Edit) {
    // An edit box keeps every key; only Enter sends the form it lies on, and
    // Up and Down move the focus on.
    if (k.key == ui::Key::Enter && !k.repeat && topmostPanel() == ctx_.form.find("sendonline"))
      press("send");
    if ((k.key == ui::Key::Up || k.key == ui::Key::Down) && !k.alt && !k.ctrl)
      focus_.step(k.key == ui::Key::Up);
    return;
  }
  if (k.alt || (k.repeat && !isArrow(k.key))) return;
  if (k.key == ui::Key::Letter) return letter(k);
  if (k.ctrl) return;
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
      return enter();
    case ui::Key::Space:
      return clickUnderCursor();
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
  if (k.letter == 'h' && onHint) onHint();
  if (k.letter == 'v' && onSpeech) onSpeech();
  if (k.letter == 'i' && onInfo) onInfo();
  if (k.letter == 'r' && onBoardView) onBoardView();
  if (k.letter == 'j' && onJumps) onJumps();
}

void Keyboard::enter() {
  ui::Control* top = topmostPanel();
  if (top && top == ctx_.form.find("sendonline")) {
    press("send");
    return;
  }
  if (top && top == ctx_.form.find("showscore") && ctx_.control("saveok").showing()) {
    press("saveok");
    return;
  }
  clickUnderCursor();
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
  ui::Control& cz = ctx_.control(czech);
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
