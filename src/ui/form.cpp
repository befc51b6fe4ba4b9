/*
 * Turns mouse, key, text and timer input into handler calls on a tree of controls. A left press
 * remembers the control under it, and a release over that same control clicks it; both use the
 * same hit test, which follows the stacking order. Handlers run under guarded, so an escaping
 * exception ends in the error box and not in the caller; after clicks and timers, afterHandler
 * follows. Clicks and Tab move the focus through moveFocus, which also records whether its ring
 * shows.
 */
#include "ui/form.h"

#include <algorithm>

#include "ui/utf8.h"

namespace ui {

namespace {
std::string lower(std::string_view s) { return ui::utf8::lowerAscii(s); }
}  // namespace

void Timer::setEnabled(bool e) { enabled_ = e; }

template <class F, class... Args>
void Form::guarded(const F& f, const Args&... args) {
  runTellingFailure([this](const char* what) { showError(what); }, f, args...);
}

// Runs afterHandler through guarded and not dispatch, which would call it again without end.
void Form::handled() {
  if (afterHandler) guarded(afterHandler);
}

Form::Form(std::string name, int width, int height)
    : Control(this, Kind::Form, std::move(name), nullptr) {
  setSize(width, height);
  byName_[lower(this->name())] = this;
}

Form::~Form() = default;

void Form::adopt(std::unique_ptr<Control> c, int left, int top, int width, int height) {
  Control* raw = c.get();
  raw->left_ = left;
  raw->top_ = top;
  raw->width_ = width;
  raw->height_ = height;
  raw->parent_->children_.push_back(raw);
  // emplace keeps the first entry, so of two controls whose names differ only in case, find
  // returns the one adopted earlier; the later one is still owned and a child of its parent.
  byName_.emplace(lower(raw->name()), raw);
  owned_.push_back(std::move(c));
  markDirty();
}

Timer& Form::addTimer(std::string name, int intervalMs) {
  timers_.push_back(std::make_unique<Timer>(std::move(name)));
  timers_.back()->setInterval(intervalMs);
  // Each timer has its own heap allocation, so this reference stays valid when the vector grows.
  return *timers_.back();
}

Control* Form::find(std::string_view name) const {
  auto it = byName_.find(lower(name));
  return it == byName_.end() ? nullptr : it->second;
}

Timer* Form::findTimer(std::string_view name) const {
  std::string n = lower(name);
  for (const auto& t : timers_)
    if (lower(t->name()) == n) return t.get();
  return nullptr;
}

// Searches from the topmost child down and goes into a child before settling for it. Coordinates
// become the child's own: (50, 40) over a panel at (30, 30) is searched inside as (20, 10). A
// child's part outside its parent's box is therefore never hit.
Control* Form::hitIn(const Control* parent, int x, int y) const {
  auto order = parent->stacked();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Control* c = *it;
    if (!c->visible() || !c->contains(x, y)) continue;
    if (Control* inner = hitIn(c, x - c->left(), y - c->top())) return inner;
    return c;
  }
  return nullptr;
}

Control* Form::hitTest(int x, int y) const {
  if (!contains(x, y) && !(x >= 0 && y >= 0 && x < width() && y < height())) return nullptr;
  Control* c = hitIn(this, x, y);
  return c ? c : const_cast<Form*>(this);
}

void Form::pointerPressed() {
  // The mouse's turn: the focus stays where it is, its ring goes.
  if (focusShown_) {
    focusShown_ = false;
    focusMoved();
  }
  if (onPointerPress) guarded(onPointerPress);
}

void Form::mouseDown(int x, int y, MouseButton button) {
  padInput_ = false;
  pointerPressed();
  buttonDown(x, y, button);
}

// Kept apart from mouseDown so that activate can replay a click without hiding the focus ring or
// clearing padInput_.
void Form::buttonDown(int x, int y, MouseButton button) {
  if (button == MouseButton::Right) rightPressed_ = hitTest(x, y);
  if (button == MouseButton::Middle) {
    if (Control* c = hitTest(x, y); c && c->kind() == Kind::Edit) {
      activity_ = true;
      static_cast<EditBox*>(c)->middlePressed(x);
    }
    return;
  }
  if (button != MouseButton::Left) return;
  pressed_ = hitTest(x, y);
  pressedUnderPointer_ = true;
  if (pushed()) markDirty();
  // The box must hear of the press before setFocus below, or it could not tell a press that gives
  // it the focus from one on a box that already had it.
  if (pressed_ && pressed_->kind() == Kind::Edit) static_cast<EditBox*>(pressed_)->pressed();
  if (pressed_ && pressed_->focusable()) setFocus(pressed_);
}

void Form::mouseUp(int x, int y, MouseButton button) {
  if (button == MouseButton::Right) {
    Control* pressed = rightPressed_;
    rightPressed_ = nullptr;
    if (pressed && hitTest(x, y) == pressed && onRightClick) guarded(onRightClick, x, y);
    return;
  }
  if (button != MouseButton::Left) return;
  // Must come before pressed_ is cleared: after that pushed() returns null and a released button
  // would not be repainted.
  if (pushed()) markDirty();
  Control* pressed = pressed_;
  pressed_ = nullptr;
  if (!pressed || hitTest(x, y) != pressed || !pressed->showing()) return;
  // The box changes before onClick runs, so the handler reads the new state.
  if (pressed->kind() == Kind::Check) static_cast<CheckBox*>(pressed)->toggle();
  if (pressed->kind() == Kind::Edit) static_cast<EditBox*>(pressed)->released(x);
  if (pressed->onClick) dispatch(pressed->onClick);
}

void Form::mouseMove(int x, int y) {
  if (!pressed_) return;
  const Control* before = pushed();
  pressedUnderPointer_ = hitTest(x, y) == pressed_;
  if (pushed() != before) markDirty();
}

const Control* Form::pushed() const {
  return pressed_ && pressed_->kind() == Kind::Button && pressedUnderPointer_ ? pressed_ : nullptr;
}

void Form::setFocus(Control* c) { moveFocus(c, focusShown_); }

// A null control clears the focus. When only the ring's showing changes, focusMoved still runs,
// but an edit box keeps its selection.
void Form::moveFocus(Control* c, bool shown) {
  if (c && !c->focusable() && !isStop(c)) return;
  if (c == focused_ && shown == focusShown_) return;
  focusShown_ = shown;
  if (c != focused_) {
    focused_ = c;
    if (c && c->kind() == Kind::Edit) static_cast<EditBox*>(c)->selectAll();
    markDirty();
  }
  focusMoved();
}

bool Form::isStop(const Control* c) const {
  if (!focusStops) return false;
  for (const FocusStop& s : focusStops())
    if (s.control == c) return true;
  return false;
}

std::vector<FocusStop> Form::reachableStops() const {
  std::vector<FocusStop> out;
  if (!focusStops) return out;
  for (FocusStop& s : focusStops())
    if (s.control && reachableAtCentre(*s.control)) out.push_back(s);
  return out;
}

void Form::focusMoved() {
  showRing();
  if (onFocusChange) guarded(onFocusChange);
}

void Form::showRing() {
  Overlay* overlay = services_.overlay;
  if (!overlay) return;
  // The ring keeps a null anchor unless the focus is to be shown and its stop has a ring with a
  // size; a stop without one can hold the focus but draws nothing.
  Overlay::Ring ring;
  if (focusShown_ && focused_ && focusStops) {
    for (const FocusStop& s : focusStops())
      if (s.control == focused_ && s.ring.width > 0 && s.ring.height > 0) {
        ring = s.ring;
        ring.anchor = focused_;
      }
  }
  if (ring.anchor) {
    overlay->setRing(ring);
    ringOf_ = ring.anchor;
  } else if (ringOf_) {
    // Only the focus's own ring goes, not one another part set since.
    if (overlay->ring().anchor == ringOf_) overlay->clearRing();
    ringOf_ = nullptr;
  }
}

void Form::focusNext(bool backwards) {
  std::vector<Control*> order;
  if (focusStops) {
    for (const FocusStop& s : reachableStops()) order.push_back(s.control);
  } else {
    for (const auto& c : owned_)
      if (c->focusable() && c->showing()) order.push_back(c.get());
  }
  if (order.empty()) return setFocus(nullptr);
  auto it = std::find(order.begin(), order.end(), focused_);
  // Focus outside the order starts at the first entry, or the last when going backwards. The size
  // is added before subtracting because the index is unsigned: from 0 of 3 backwards, (0 + 3 - 1)
  // % 3 = 2.
  std::size_t i;
  if (it == order.end())
    i = backwards ? order.size() - 1 : 0;
  else if (backwards)
    i = (static_cast<std::size_t>(it - order.begin()) + order.size() - 1) % order.size();
  else
    i = (static_cast<std::size_t>(it - order.begin()) + 1) % order.size();
  moveFocus(order[i], true);
}

void Form::forget(Control* c) {
  // A control that is hidden (or whose parent is) loses the focus and the mouse.
  auto under = [c](Control* x) {
    for (; x; x = x->parent())
      if (x == c) return true;
    return false;
  };
  if (focused_ && under(focused_)) {
    // Cleared directly and not through moveFocus, so onFocusChange does not run when a control is
    // hidden.
    focused_ = nullptr;
    showRing();
  }
  if (pressed_ && under(pressed_)) pressed_ = nullptr;
  if (rightPressed_ && under(rightPressed_)) rightPressed_ = nullptr;
}

void Form::key(const KeyPress& k) {
  padInput_ = k.pad;
  if (errorShowing()) return;
  if (focused_ && !focused_->showing()) focused_ = nullptr;
  if (k.key == Key::Tab) {
    bool stops = focusStops ? !reachableStops().empty()
                            : std::any_of(owned_.begin(), owned_.end(), [](const auto& c) {
                                return c->focusable() && c->showing();
                              });
    // With nothing to move to, Tab falls through to the edit box, the buttons and onKey like
    // another key.
    if (stops) return focusNext(k.shift);
  }
  if (focused_ && focused_->kind() == Kind::Edit) {
    activity_ = true;
    // A key the box does not use goes on to the default button, then to onKey.
    if (static_cast<EditBox*>(focused_)->key(k)) return;
  } else if (focused_ && focused_->kind() == Kind::Check && k.key == Key::Space) {
    activity_ = true;
    static_cast<CheckBox*>(focused_)->toggle();
    if (focused_->onClick) dispatch(focused_->onClick);
    return;
  } else if (focusShown_ && focused_ && !focused_->focusable() &&
             (k.key == Key::Enter || k.key == Key::Space) && !k.ctrl && !k.alt && !k.repeat &&
             reachableAtCentre(*focused_)) {
    // Focus stops that are no edit box, check box or button get a full click here, but only while
    // the ring shows; held-down repeats are left out so one press clicks once.
    activity_ = true;
    activate(*focused_);
    return;
  }
  if (pressButton(k.key)) return;
  if (onKey) guarded(onKey, k);
}

// Space presses the focused button; Enter presses the first showing default button in creation
// order, wherever the focus is. A button without onClick still uses the key up.
bool Form::pressButton(Key k) {
  Control* button = nullptr;
  if (k == Key::Space && focused_ && focused_->kind() == Kind::Button) button = focused_;
  if (k == Key::Enter) {
    auto isDefault = [](const auto& c) {
      return c->kind() == Kind::Button && static_cast<Button*>(c.get())->isDefault() &&
             c->showing();
    };
    auto it = std::find_if(owned_.begin(), owned_.end(), isDefault);
    if (it != owned_.end()) button = it->get();
  }
  if (!button) return false;
  if (button->onClick) dispatch(button->onClick);
  return true;
}

// The click goes to whatever the hit test finds at the centre, which may be a sibling lying over
// the control. True means the click was played, not that a handler ran.
bool Form::activate(const Control& c) {
  if (!reachableAtCentre(c)) return false;
  const int x = centreX(c), y = centreY(c);
  buttonDown(x, y, MouseButton::Left);
  mouseUp(x, y, MouseButton::Left);
  return true;
}

// Runs onClick directly, so unlike activate it neither moves the focus nor toggles a check box.
bool Form::press(Control& c) {
  if (!c.visible() || !c.onClick) return false;
  // The centre, in the coordinates of each parent in turn: nothing stacked
  // above the control's branch may hold it, and each parent's box must.
  int x = c.width() / 2, y = c.height() / 2;
  // A 40 by 20 control at (10, 5) on a panel at (100, 50) starts from (20, 10), is checked against
  // its siblings at (30, 15), then against the panel's at (130, 65).
  for (const Control* self = &c; self->parent(); self = self->parent()) {
    x += self->left();
    y += self->top();
    const Control* parent = self->parent();
    auto order = parent->stacked();
    auto it = std::find(order.begin(), order.end(), self);
    for (++it; it != order.end(); ++it)
      if ((*it)->visible() && (*it)->contains(x, y)) return false;
    if (parent->parent() && !parent->contains(x + parent->left(), y + parent->top())) return false;
  }
  dispatch(c.onClick);
  return true;
}

// Comparing parents lets a sibling, such as a label over an image, lie on the centre; a control
// inside another panel laid over it makes it unreachable.
bool reachableAtCentre(const Control& c) {
  if (!c.showing()) return false;
  const Control* hit = c.form().hitTest(Form::centreX(c), Form::centreY(c));
  return hit && hit->parent() == c.parent();
}

bool Overlay::Ring::shows() const { return anchor && reachableAtCentre(*anchor); }

void Form::textInput(std::string_view utf8) {
  padInput_ = false;
  if (errorShowing()) return;
  if (focused_ && !focused_->showing()) focused_ = nullptr;
  if (!focused_ || focused_->kind() != Kind::Edit) return;
  activity_ = true;
  static_cast<EditBox*>(focused_)->insert(utf8);
  if (onTextInput) guarded(onTextInput, utf8);
}

void Form::dispatch(const std::function<void()>& handler) {
  activity_ = true;
  markDirty();
  guarded(handler);
  // Reached even when the handler threw, since guarded has caught the exception.
  handled();
}

void Form::showError(const std::string& message) {
  if (!services_.errors) return;
  // Counts open boxes, so key and textInput stay blocked until the outermost closes; the
  // destructor lowers the count even if show throws.
  struct Open {
    int& depth;
    explicit Open(int& d) : depth(d) { ++depth; }
    ~Open() { --depth; }
  } open(errorShowing_);
  services_.errors->show(title_, errorBoxText(message));
}

// Returns the milliseconds until the next enabled timer is due, or -1 when none is enabled.
std::int64_t Form::runTimers(std::int64_t nowMs) {
  std::int64_t wait = -1;
  bool ranAny = false;
  // Walks by index because a handler may add a timer, which would invalidate iterators.
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    Timer* t = timers_[i].get();
    if (!t->enabled_) continue;
    if (t->due_ <= nowMs) {
      // Counted from now, so missed periods are not made up: due at 1000 with interval 100, a call
      // at 1350 runs it once and sets 1450.
      t->due_ = nowMs + t->interval_;
      if (!ranAny) activity_ = false;
      ranAny = true;
      if (t->onTimer) {
        markDirty();
        guarded(t->onTimer);
        handled();
      }
    }
    // Tested again because the handler may have disabled its own timer.
    if (t->enabled_) {
      std::int64_t w = std::max<std::int64_t>(0, t->due_ - nowMs);
      wait = wait < 0 ? w : std::min(wait, w);
    }
  }
  return wait;
}

int Form::textWidth(const std::string& font, int px, bool bold, std::string_view text) const {
  if (services_.text) return services_.text->textWidth(font, px, bold, text);
  // Without a text service, estimates 8 pixels per byte: "abc" gives 24, and a two-byte UTF-8
  // letter counts as 16.
  return 8 * static_cast<int>(text.size());
}

}  // namespace ui
