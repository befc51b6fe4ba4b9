#include "app/keyboard.h"

#include <algorithm>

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
    // An edit box keeps every key; only Enter sends the form it lies on.
    if (k.key == ui::Key::Enter && !k.repeat && topmostPanel() == ctx_.form.find("sendonline"))
      press("send");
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
    case ui::Key::Escape:
      return closeTopmostPanel();
    case ui::Key::Enter:
      return enter();
    case ui::Key::Space:
      return clickUnderCursor();
    case ui::Key::Tab:
      // Only while no edit or check box shows (they take Tab).
      if (welcomeShows()) choose(choice_ == Choice::Triangle ? Choice::Cross : Choice::Triangle);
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
  if (welcomeShows()) {
    if (choice_ == Choice::None) return;
    const ui::Control& word = ctx_.control(choice_ == Choice::Triangle ? "Image14" : "Image15");
    clickAt(ui::Form::centreX(word), ui::Form::centreY(word));
    return;
  }
  if (!cursor_.usable()) return;
  const ui::Control& hole = cursor_.holeControl();
  clickAt(ui::Form::centreX(hole), ui::Form::centreY(hole));
}

void Keyboard::arrow(ui::Key k) {
  if (welcomeShows()) {
    if (k == ui::Key::Left) choose(Choice::Triangle);
    if (k == ui::Key::Right) choose(Choice::Cross);
    return;
  }
  cursor_.step(k == ui::Key::Left    ? game::Step::Left
               : k == ui::Key::Right ? game::Step::Right
               : k == ui::Key::Up    ? game::Step::Up
                                     : game::Step::Down);
}

void Keyboard::choose(Choice c) {
  choice_ = c;
  // The ring goes round the word and its icon, the button of the start line.
  const bool triangle = c == Choice::Triangle;
  const ui::Control& word = ctx_.control(triangle ? "Image14" : "Image15");
  const ui::Control& icon = ctx_.control(triangle ? "Triangle" : "Cross");
  int left = std::min(word.windowLeft(), icon.windowLeft());
  int top = std::min(word.windowTop(), icon.windowTop());
  int right = std::max(word.windowLeft() + word.width(), icon.windowLeft() + icon.width());
  int bottom = std::max(word.windowTop() + word.height(), icon.windowTop() + icon.height());
  constexpr int kPadX = 10, kPadY = 7;
  if (ui::Overlay* overlay = ctx_.services().overlay)
    overlay->setRing(
        {&word, left - kPadX, top - kPadY, right - left + 2 * kPadX, bottom - top + 2 * kPadY});
}

void Keyboard::pointerPressed() {
  if (clicking_) return;
  cursor_.hide();
  if (choice_ != Choice::None) {  // the welcome panel's ring
    choice_ = Choice::None;
    if (ui::Overlay* overlay = ctx_.services().overlay) overlay->clearRing();
  }
}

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

void Keyboard::clickAt(int x, int y) {
  struct Clicking {
    bool& flag;
    explicit Clicking(bool& f) : flag(f) { flag = true; }
    ~Clicking() { flag = false; }
  } clicking(clicking_);
  ctx_.form.click(x, y);
}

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
