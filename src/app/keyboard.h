#pragma once
// Keyboard play and the shortcuts. A key that stands for a click makes that
// click: on the control with the focus (the hole under the cursor, a word
// of the welcome panel) a click through the hit test at its centre, else
// the named control's own click handler through the window's dispatch, and
// only where a mouse click could reach that control. No handler has a
// second path. While an overlay panel is open the board takes no key: the
// hole cursor and H wait, and Enter and Space go to the panel. The gamepad's
// buttons arrive as the same keys.
#include <functional>

#include "app/focus.h"
#include "core/context.h"
#include "game/board_cursor.h"

namespace app {

class Keyboard {
 public:
  Keyboard(core::Context ctx, game::BoardCursor& cursor, Focus& focus)
      : ctx_(ctx), cursor_(cursor), focus_(focus) {}

  // A key that no focused control took (the window's onKey).
  void key(const ui::KeyPress& k);
  // A mouse button was pressed on the window: the ring goes.
  void pointerPressed();

  // The hint (H); set by the window.
  std::function<void()> onHint;
  // Speech on or off (V), the state of the game said (I), the board read
  // row by row (R) and the jumps possible listed (J); set by the window.
  std::function<void()> onSpeech;
  std::function<void()> onInfo;
  std::function<void()> onBoardView;
  std::function<void()> onJumps;

  // The sound switches of this run, turned by M and S; both start on.
  bool musicOn() const { return musicOn_; }
  bool soundsOn() const { return soundsOn_; }

 private:
  enum class Choice { Triangle, Cross };

  void letter(const ui::KeyPress& k);
  // Enter (space false) and Space.
  void enter(bool space);
  // Enter and Space while an overlay panel is open: the focused control, or
  // the panel's default (panelDefault).
  void panelKey(bool space);
  // The topmost overlay panel's default control: the store button while the
  // score panel offers to store, the sending form's SEND, else the panel's
  // close picture.
  ui::Control* panelDefault() const;
  void clickUnderCursor();
  void arrow(ui::Key k);
  // Shift with a direction key: the chosen peg's jump that way, by a click
  // on the hole it lands on (the cursor goes there). False while no peg is
  // chosen, a panel is open or the board has no such way: the key is then
  // what it is without Shift.
  bool jump(const ui::KeyPress& k);
  void choose(Choice c);
  void moveBack();
  void newGame();
  void help();
  void quit();
  void saveScore();
  void closeTopmostPanel();
  void switchMusic();
  void switchSounds();

  // Presses whichever of the two entries (Czech, English) is visible.
  bool pressEntry(const char* czech, const char* english);
  bool press(const char* name);
  // The topmost open one of the panels that have a close picture, or nullptr.
  ui::Control* topmostPanel() const;
  bool welcomeShows() const;

  core::Context ctx_;
  game::BoardCursor& cursor_;
  Focus& focus_;
  bool musicOn_ = true;
  bool soundsOn_ = true;
};

}  // namespace app
