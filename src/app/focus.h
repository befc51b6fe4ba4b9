#pragma once
// The keyboard's focus on the main window: the stops of every screen in
// their order, with the ring each one shows; the focus moving into a panel
// that opens and back to where it was when the panel closes; and the board's
// one stop, which the hole cursor stands for (the arrows move it there).
#include <map>
#include <string>
#include <vector>

#include "core/context.h"
#include "game/board_cursor.h"
#include "ui/form.h"

namespace app {

class Focus {
 public:
  Focus(core::Context ctx, game::BoardCursor& cursor) : ctx_(ctx), cursor_(cursor) {}

  // The stops of what shows (the form's focusStops): those of each open
  // panel that has its own, the topmost panel first, then the window's:
  // the board words, the board (not while an overlay panel is open), the
  // move-back arrow, the MENU button, the menu's entries, the save-score
  // button and the flags. The form walks
  // those of them that a click at their centre reaches.
  std::vector<ui::FocusStop> stops() const;

  // After every handler: a panel that opened takes the focus (onto its first
  // stop, or, while the focus does not show, so that the next key starts
  // there); one that closed gives it back to where it was before. A cursor
  // that a hint showed brings the focus onto the board.
  void watch();
  // The form's focus moved: onto a hole of the board, the cursor goes there.
  void changed();

  // Whether the focus is on the board being played.
  bool onBoard() const;
  // Whether the focus is on a stop other than the board that a click reaches.
  bool onOtherStop() const;
  // Whether a panel with stops of its own is open.
  bool panelOpen() const;
  // Whether one of the overlay panels is open (help, about, the score panel,
  // the best scores, the sending form). The board then takes no key: it is
  // no stop, and a hint's ring does not bring the focus to it.
  bool overlayOpen() const;
  // The focus, shown, to the hole under the cursor.
  void toBoard();
  // The focus, shown, to the menu's first entry, or to the MENU button while
  // the menu is closed.
  void toMenu();
  // The focus, shown, where it is when that is a stop a click reaches, else
  // on the first such stop.
  void show();
  // The focus to the next stop (the one before), as Tab (Shift+Tab).
  void step(bool backwards) { ctx_.form.focusNext(backwards); }

  // The board's stop: the hole under the cursor on the board being played,
  // or that board's middle hole while the cursor is not on it.
  ui::Control* boardStop() const;

 private:
  enum class Ring { Board, Choice, Round, Box, Edit };
  struct Stop {
    ui::Control* control;  // nullptr: the board
    Ring ring;
    ui::Control* with = nullptr;  // a choice's icon, which its ring goes round too
  };
  struct Group {
    ui::Control* panel;  // nullptr: the window
    std::vector<Stop> stops;
  };
  // The stops of each panel and of the window, found once.
  const std::vector<Group>& groups() const;
  const Group* groupOf(const ui::Control* panel) const;
  ui::FocusStop stopOf(const Stop& s) const;
  // The panels with stops that are open, the topmost first.
  std::vector<ui::Control*> openPanels() const;
  // The first stop of a panel that a click reaches; nullptr: none.
  ui::Control* firstStop(const ui::Control* panel) const;
  bool reachable(const ui::Control* c) const;
  // The board and number of a hole; number 0: no hole.
  std::pair<game::Board, int> holeOf(const ui::Control* c) const;
  void entered(ui::Control* panel, ui::Control* was);
  void left(ui::Control* panel, ui::Control* top);
  // The focus to c as it shows now; on the board only while the cursor shows.
  void place(ui::Control* c);
  void followBoard();

  core::Context ctx_;
  game::BoardCursor& cursor_;
  mutable std::vector<Group> groups_;
  mutable std::map<const ui::Control*, std::pair<game::Board, int>> holes_;
  mutable ui::Control* middle_[2] = {nullptr, nullptr};  // of the Cross, the Triangle
  std::vector<ui::Control*> open_;                       // at the last watch
  std::map<const ui::Control*, ui::Control*> returnTo_;  // per open panel
};

}  // namespace app
