#pragma once
// The game speaking for itself, for players who cannot see the screen: the
// control that takes the focus, the hole under the board's cursor, what a
// click on the board did, the notes, a panel as it opens, the end of a game,
// the error boxes, the characters typed into the sending form and, on keys
// of their own, the state of the game (I), the board row by row (R) and the
// jumps possible (J). It watches the window after every handler (the form's
// afterHandler) and reads the game state and the controls; no handler of the
// game changes for it. The texts come from app/spoken.h, in the language of
// the menu that shows; the platform's ui::Speech says them. Speech is off
// until the key V or the desktop's word that a screen reader runs turns it on.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/spoken.h"
#include "core/context.h"
#include "game/board_cursor.h"
#include "game/hint.h"
#include "ui/services.h"

namespace app {

class Speaker {
 public:
  Speaker(core::Context ctx, const game::BoardCursor& cursor);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // The services the window's handlers get: those given, with the overlay
  // and the error box telling the speaker of the rings, the notes and the
  // errors they show. Without a speech service: the services given.
  ui::Services watchServices(const ui::Services& given);
  // Once the window is laid out and wired: the speaker learns which control
  // each click is for and takes its first look at the window.
  void attach();

  bool on() const { return on_; }
  // The key V: speech on or off for this run.
  void toggle();
  // At the first activation: asks the desktop whether a screen reader runs,
  // and turns speech on if so (unless the player has chosen already).
  void askDesktop();
  // The key I: the board, the score, the pegs left, the cursor and the chosen peg.
  void info();
  // The key R: the board row by row. The key J: the jumps possible now.
  void boardView();
  void jumps();

  // A control took the focus: its name, unless it is a hole of a board
  // (the keyboard cursor's ring names those) or the focus only followed a
  // panel that opened or closed (the panel's own text is said). The
  // window's one hook for it.
  void focusChanged(const ui::Control* c);
  // While set, the focus moves by itself (it follows the panels): neither the
  // control it goes to nor its ring is named.
  void followingPanels(bool on) { following_ = on; }
  // The sound switches of the run (M, S), as the keyboard holds them.
  struct Switches {
    bool music = true, sounds = true;
  };
  // A key the window's controls did not take, around its handling; a mouse
  // press. Each begins a new turn: the turn's first text cuts off what is
  // still being said, the rest follow it.
  void beforeKey();
  void afterKey(const ui::KeyPress& k, Switches switches);
  void pointerPressed() { newTurn(); }
  // Text typed into the focused edit box: echoed.
  void typed(std::string_view text);
  // After every handler and tick: what it did.
  void watch();

  // What the window shows that speech watches, as of the last look.
  struct Look {
    bool welcome = false, triangle = false, czech = true, helpCzech = true;
    bool menubig = false, help = false, about = false, showscore = false, best = false,
         sendonline = false;
    bool crossSelected = false, triangleSelected = false;
    int score = 0, stones = 0;
    bool undo = false, monitor = false;
    bool triangleCheck = false, crossCheck = false;
  };

 private:
  class Overlay;
  class Errors;
  using Texts = std::vector<Utterance>;

  Look look() const;
  Language language() const { return menuLanguage(ctx_); }
  void newTurn() { fresh_ = true; }
  // Says a text if speech is on: the turn's first cuts off, the others follow.
  void say(const Utterance& u);
  void say(const std::string& text) { say(Utterance{text, language()}); }
  void say(const Texts& texts) {
    for (const Utterance& u : texts) say(u);
  }
  void setOn(bool on);
  void ringChanged(const ui::Control* anchor);
  void note(const std::string& text);
  void heldNote(const std::string& text);
  void error(const std::string& text);
  void errorClosed();
  void sayNotes();

  // What the handler did, from the look before it and the control clicked,
  // by what it tells: the languages, the board, the panels, the boxes.
  Texts describe(const Look& before, const Look& now, const ui::Control* clicked) const;
  void tellLanguage(Texts& out, const Look& before, const Look& now) const;
  void tellBoard(Texts& out, const Look& before, const Look& now, const ui::Control* clicked) const;
  void tellStart(Texts& out, const Look& now) const;
  void tellBoardClick(Texts& out, const Look& before, const Look& now, game::Board b,
                      bool onHole) const;
  // The jump a click made, the peg it chose: their texts.
  std::optional<Utterance> jumpMade(const Look& before, const Look& now, game::Board b) const;
  std::optional<Utterance> pegChosen(game::Board b) const;
  // Returns whether a panel opened.
  bool tellPanels(Texts& out, const Look& before, const Look& now,
                  const ui::Control* clicked) const;
  void tellBoxes(Texts& out, const Look& before, const Look& now) const;
  // The open panels' texts as the window shows now: the one in front.
  Texts frontTexts() const;
  // The board a click on this control is on and whether the control is a
  // hole there; nullopt when it is no hole, peg or mark.
  struct OnBoard {
    game::Board board;
    int hole;  // 0: a peg or a mark
  };
  std::optional<OnBoard> onBoard(const ui::Control* c) const;
  bool isHole(const ui::Control* c) const { return onBoard(c) && onBoard(c)->hole > 0; }
  // The hole the cursor is on, or was on last, on the active board, else 0.
  int cursorHole() const;
  // The hole the cursor is on when the focus is on the board's stop, else 0.
  int cursorOnBoard() const;

  // The controls that look() and describe() read, found by attach().
  struct Watched {
    const ui::Control *welcome = nullptr, *level1 = nullptr, *novahra = nullptr, *helpcz = nullptr;
    const ui::Control* panels[6] = {};  // as the panels of speaker.cpp's table
    const ui::Control* starts[8] = {};  // the words, icons and entries that start a game
    const ui::Control *back1 = nullptr, *back2 = nullptr, *saveok = nullptr;
    const ui::Timer* monitor = nullptr;
    const ui::CheckBox *triangleCheck = nullptr, *crossCheck = nullptr;
  };

  core::Context ctx_;
  const game::BoardCursor& cursor_;
  Watched watched_;
  std::optional<game::BoardImages> images_;
  ui::Speech* speech_ = nullptr;
  std::unique_ptr<Overlay> overlay_;
  std::unique_ptr<Errors> errors_;
  bool on_ = false;
  bool chosen_ = false;  // the player has switched speech: the desktop's word comes too late
  bool fresh_ = true;    // the next text begins a turn
  Look before_;
  Switches switches_;
  const ui::Control* clicked_ = nullptr;  // the control whose click runs
  const ui::Control* named_ = nullptr;    // the control named last
  const ui::Control* focused_ = nullptr;  // the control the focus was on last
  bool following_ = false;
  std::vector<std::string> notes_;  // to say after the handler's own texts
  bool notesPosted_ = false;
  bool failed_ = false;  // an error box showed since the last look
  int keyHole_ = 0;      // the board cursor's hole when the key came, 0: not on the board
};

}  // namespace app
