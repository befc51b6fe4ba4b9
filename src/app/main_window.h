#pragma once
// The main window: every control of the game in its place, the game state,
// and the handlers of the game, the shell and the scores wired to them.
#include <memory>
#include <string>

#include "app/focus.h"
#include "app/hints.h"
#include "app/keyboard.h"
#include "app/speaker.h"
#include "core/game_state.h"
#include "game/board_cursor.h"
#include "game/cross.h"
#include "game/monitor.h"
#include "game/move_back.h"
#include "game/start.h"
#include "game/triangle.h"
#include "scores/score_panels.h"
#include "scores/send_scores.h"
#include "shell/font_cursor.h"
#include "shell/menu.h"
#include "ui/form.h"

namespace app {

// The window's form with every control of the game in its place: the first
// part of the main window to be made, so that the handlers made after it can
// find their controls in it once.
class WindowLayout {
 protected:
  WindowLayout(const ui::Services& services, const std::string& title);
  ui::Form form_;
};

class MainWindow : private WindowLayout {
 public:
  // Builds the window from its layout and wires the handlers to their
  // controls. Runs no handler. Throws ui::Error when a control a handler
  // needs is missing.
  MainWindow(const ui::Services& services, const std::string& applicationTitle);
  // The same, with another way of sending the e-mail (tests).
  MainWindow(const ui::Services& services, const std::string& applicationTitle,
             scores::MailSend send);

  // The window's creation event (the full reset), through the error dispatch.
  void create();
  // The window's activation event (starts the music), through the error dispatch.
  void activate();

  ui::Form& form() { return form_; }
  core::GameState& state() { return gs_; }
  // The keyboard cursor on the board (other modules may move it).
  game::BoardCursor& cursor() { return cursor_; }
  Keyboard& keyboard() { return keys_; }
  Focus& focus() { return focus_; }
  Hints& hints() { return hints_; }
  Speaker& speaker() { return speaker_; }

  static constexpr int kWidth = 592;
  static constexpr int kHeight = 460;

 private:
  void wire();

  core::GameState gs_;
  core::Context ctx_;
  scores::ScorePanels scorePanels_;
  shell::FontAndCursor look_;
  game::CrossBoard cross_;
  game::TriangleBoard triangle_;
  game::MoveBack moveBack_;
  game::GameStart start_;
  game::Monitor monitor_;
  shell::Menu menu_;
  shell::Music music_;
  scores::SendScores send_;
  game::BoardCursor cursor_;
  Focus focus_;
  Keyboard keys_;
  Hints hints_;
  Speaker speaker_;
};

}  // namespace app
