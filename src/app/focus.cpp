#include "app/focus.h"

#include <algorithm>

#include "game/hint.h"
#include "game/solver.h"

namespace app {

namespace {

// A board's hole by its name: button1.., buttonb1...
std::string holeName(game::Board b, int n) {
  return (b == game::Board::Cross ? "button" : "buttonb") + std::to_string(n);
}

// How the ring lies round a control: this far outside its box (its bands
// are 5 pixels wide: the control itself stays whole), with corners this
// round; round a round picture a circle. Round an edit box it lies closer,
// since the boxes overlap their neighbours.
constexpr int kGrow = 6, kCorner = 8;
constexpr int kRoundGrow = 6;
constexpr int kEditGrow = 2, kEditCorner = 4;
// Round a board choice on the welcome panel (its word and icon): this far
// out on each side.
constexpr int kChoicePadX = 10, kChoicePadY = 7;

// The stops of each panel that has its own, by name, in their order: the
// panel's controls in reading order (the sending form's in its documented
// order), then its close picture. The choices of the welcome panel are the
// word with its icon beside it.
struct NamedStop {
  const char* name;
  int ring;  // Focus::Ring
  const char* with = nullptr;
};
struct NamedGroup {
  const char* panel;  // nullptr: the window
  std::vector<NamedStop> stops;
};

enum : int { kBoard, kChoice, kRound, kBox, kEdit };

const std::vector<NamedGroup>& table() {
  static const std::vector<NamedGroup> t = {
      {"welcome",
       {{"Image14", kChoice, "Triangle"}, {"Image15", kChoice, "Cross"}, {"Image18", kRound}}},
      {"help", {{"Image10", kBox}, {"Image9", kBox}, {"Image7", kRound}}},
      {"about", {{"Image3", kBox}, {"Image5", kBox}, {"Image24", kRound}}},
      {"showscore", {{"saveok", kBox}, {"Image23", kRound}}},
      {"best", {{"Image21", kBox}, {"Image20", kRound}}},
      {"sendonline",
       {{"name", kEdit},
        {"mail", kEdit},
        {"smtp", kEdit},
        {"trianglecheck", kBox},
        {"crosscheck", kBox},
        {"send", kBox},
        {"Image27", kRound},
        {"Image26", kRound}}},
      // The window: the board words, the board and its move-back arrow (one
      // of the two shows), then the right-hand column from the MENU button
      // down; of each pair of entries one shows.
      {nullptr,
       {{"Image16", kBox},
        {"Image17", kBox},
        {nullptr, kBoard},
        {"back1", kRound},
        {"back2", kRound},
        {"menub", kBox},
        {"novahra", kBox},
        {"newgame", kBox},
        {"napoveda", kBox},
        {"helps", kBox},
        {"hiskore", kBox},
        {"hiscore", kBox},
        {"info", kBox},
        {"konec", kBox},
        {"quit", kBox},
        {"uloz", kBox},
        {"savescore", kBox},
        {"Image1", kBox},
        {"Image2", kBox}}},
  };
  return t;
}

ui::Overlay::Ring box(const ui::Control& c, int grow, int radius) {
  return {&c,
          c.windowLeft() - grow,
          c.windowTop() - grow,
          c.width() + 2 * grow,
          c.height() + 2 * grow,
          radius};
}

}  // namespace

const std::vector<Focus::Group>& Focus::groups() const {
  if (!groups_.empty()) return groups_;
  for (const NamedGroup& g : table()) {
    Group group{g.panel ? &ctx_.control(g.panel) : nullptr, {}};
    for (const NamedStop& s : g.stops)
      group.stops.push_back({s.name ? &ctx_.control(s.name) : nullptr, static_cast<Ring>(s.ring),
                             s.with ? &ctx_.control(s.with) : nullptr});
    groups_.push_back(std::move(group));
  }
  for (game::Board b : {game::Board::Cross, game::Board::Triangle}) {
    for (int n = 1; n <= game::holeCount(b); ++n)
      holes_[&ctx_.control(holeName(b, n))] = {b, n};
    middle_[b == game::Board::Triangle] =
        &ctx_.control(holeName(b, game::centreHole(cursor_.holes(b))));
  }
  return groups_;
}

const Focus::Group* Focus::groupOf(const ui::Control* panel) const {
  for (const Group& g : groups())
    if (g.panel == panel) return &g;
  return nullptr;
}

std::pair<game::Board, int> Focus::holeOf(const ui::Control* c) const {
  groups();
  auto it = holes_.find(c);
  return it == holes_.end() ? std::pair{game::Board::Cross, 0} : it->second;
}

ui::Control* Focus::boardStop() const {
  groups();
  const game::Board b = cursor_.activeBoard();
  if (cursor_.board() == b && cursor_.hole() > 0)
    return &ctx_.control(holeName(b, cursor_.hole()));
  return middle_[b == game::Board::Triangle];
}

ui::FocusStop Focus::stopOf(const Stop& s) const {
  ui::Control* c = s.control ? s.control : boardStop();
  switch (s.ring) {
    case Ring::Board:  // the keyboard cursor's own ring, just inside the hole
      return {c, box(*c, -1, -1)};
    case Ring::Choice: {
      const ui::Control& icon = *s.with;
      const int left = std::min(c->windowLeft(), icon.windowLeft());
      const int top = std::min(c->windowTop(), icon.windowTop());
      const int right = std::max(c->windowLeft() + c->width(), icon.windowLeft() + icon.width());
      const int bottom = std::max(c->windowTop() + c->height(), icon.windowTop() + icon.height());
      return {c,
              {c, left - kChoicePadX, top - kChoicePadY, right - left + 2 * kChoicePadX,
               bottom - top + 2 * kChoicePadY}};
    }
    case Ring::Round: {
      const int side = std::max(c->width(), c->height()) + 2 * kRoundGrow;
      return {c,
              {c, c->windowLeft() + (c->width() - side) / 2,
               c->windowTop() + (c->height() - side) / 2, side, side}};
    }
    case Ring::Edit:
      return {c, box(*c, kEditGrow, kEditCorner)};
    case Ring::Box:
      break;
  }
  return {c, box(*c, kGrow, kCorner)};
}

std::vector<ui::Control*> Focus::openPanels() const {
  std::vector<ui::Control*> open;
  const std::vector<ui::Control*> order = ctx_.form.stacked();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if ((*it)->visible() && groupOf(*it)) open.push_back(*it);
  return open;
}

std::vector<ui::FocusStop> Focus::stops() const {
  std::vector<ui::FocusStop> out;
  std::vector<ui::Control*> panels = openPanels();
  const bool overlay = overlayOpen();
  panels.push_back(nullptr);  // the window's, last
  for (const ui::Control* p : panels)
    for (const Stop& s : groupOf(p)->stops)
      if (!(overlay && s.ring == Ring::Board)) out.push_back(stopOf(s));
  return out;
}

bool Focus::reachable(const ui::Control* c) const { return c && ui::reachableAtCentre(*c); }

ui::Control* Focus::firstStop(const ui::Control* panel) const {
  for (const Stop& s : groupOf(panel)->stops) {
    ui::Control* c = s.control ? s.control : boardStop();
    if (reachable(c)) return c;
  }
  return nullptr;
}

bool Focus::panelOpen() const { return !openPanels().empty(); }

bool Focus::overlayOpen() const {
  const ui::Control& welcome = ctx_.control("welcome");
  for (const ui::Control* p : openPanels())
    if (p != &welcome) return true;
  return false;
}

bool Focus::onBoard() const {
  const ui::Control* f = ctx_.form.focused();
  return f && holeOf(f).second > 0 && holeOf(f).first == cursor_.activeBoard();
}

bool Focus::onOtherStop() const {
  const ui::Control* f = ctx_.form.focused();
  if (!f || holeOf(f).second > 0 || !reachable(f)) return false;
  for (const ui::FocusStop& s : stops())
    if (s.control == f) return true;
  return false;
}

void Focus::toBoard() { ctx_.form.showFocus(boardStop()); }

void Focus::toMenu() {
  for (const char* name : {"novahra", "newgame", "menub"}) {
    ui::Control* c = &ctx_.control(name);
    if (reachable(c)) return ctx_.form.showFocus(c);
  }
}

void Focus::show() {
  const std::vector<ui::FocusStop> reach = ctx_.form.reachableStops();
  ui::Control* f = ctx_.form.focused();
  for (const ui::FocusStop& s : reach)
    if (s.control == f) return ctx_.form.showFocus(f);
  if (!reach.empty()) ctx_.form.showFocus(reach.front().control);
}

void Focus::watch() {
  const std::vector<ui::Control*> open = openPanels();
  ui::Control* top = open.empty() ? nullptr : open.front();
  ui::Control* was = open_.empty() ? nullptr : open_.front();
  const bool opened = top && std::find(open_.begin(), open_.end(), top) == open_.end();
  const std::vector<ui::Control*> before = open_;
  open_ = open;
  if (top != was) {
    if (opened)
      entered(top, was);
    else
      left(was, top);
  }
  // What a closed panel would give the focus back to goes with it.
  for (ui::Control* p : before)
    if (std::find(open.begin(), open.end(), p) == open.end()) returnTo_.erase(p);
  followBoard();
}

void Focus::entered(ui::Control* panel, ui::Control* was) {
  ui::Form& form = ctx_.form;
  ui::Control* from = form.focused();
  // The panel below closed as this one opened (the help gives way to the
  // about page): back to where that one came from.
  if ((!from || !from->showing()) && was && returnTo_.count(was)) from = returnTo_[was];
  returnTo_[panel] = from;
  // While the focus does not show, the next key starts in the panel.
  if (form.focusShown())
    form.showFocus(firstStop(panel));
  else
    form.setFocus(nullptr);
}

void Focus::left(ui::Control* panel, ui::Control* top) {
  ui::Control* target = nullptr;
  if (auto it = returnTo_.find(panel); it != returnTo_.end()) target = it->second;
  // A panel that closed with this one (the best scores, as a send closes the
  // sending form opened from them): where that one came from, as Escape on
  // each in turn would have taken it.
  for (int hops = 0; target && !target->showing() && hops < 8; ++hops) {
    const ui::Control* under = target->parent();
    while (under && !returnTo_.count(under)) under = under->parent();
    if (!under) break;
    target = returnTo_[under];
  }
  if (target && holeOf(target).second > 0) target = boardStop();
  bool stop = false;
  if (target && reachable(target))
    for (const ui::FocusStop& s : stops()) stop = stop || s.control == target;
  if (!stop) target = top ? firstStop(top) : boardStop();
  place(target);
}

void Focus::place(ui::Control* c) {
  bool shown = ctx_.form.focusShown();
  if (c && holeOf(c).second > 0) shown = shown && cursor_.usable();
  ctx_.form.moveFocus(c, shown);
}

void Focus::followBoard() {
  ui::Form& form = ctx_.form;
  const ui::Control* f = form.focused();
  // A hint put the cursor's ring on a hole: the focus goes there, unless a
  // panel is open, which keeps the keys.
  const ui::Overlay* overlay = ctx_.services().overlay;
  if (!overlayOpen() && cursor_.usable() && overlay &&
      overlay->ring().anchor == &cursor_.holeControl()) {
    if (f != &cursor_.holeControl() || !form.focusShown()) form.showFocus(boardStop());
    return;
  }
  // The other board is played now: its stop takes the focus.
  if (f && holeOf(f).second > 0 && f != boardStop()) place(boardStop());
}

void Focus::changed() {
  const ui::Control* f = ctx_.form.focused();
  if (!ctx_.form.focusShown() || !onBoard()) return;
  const int n = holeOf(f).second;
  if (!cursor_.usable() || cursor_.hole() != n) cursor_.moveTo(n);
}

}  // namespace app
