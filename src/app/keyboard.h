#pragma once
// Keyboard play and the shortcuts. A key that stands for a click makes that
// click: on the control with the focus (the hole under the cursor, a word
// of the welcome panel) a click through the hit test at its centre, else
// the named control's own click handler through the window's dispatch, and
// only where a mouse click could reach that control. No handler has a
// second path. The gamepad's buttons arrive as the same keys.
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
  void enter();
  void clickUnderCursor();
  void arrow(ui::Key k);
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
