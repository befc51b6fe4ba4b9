#pragma once
// The window: the root of the control tree, lookup by name, hit testing,
// mouse and keyboard routing, the timers and the error dispatch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/controls.h"
#include "ui/error.h"
#include "ui/services.h"

namespace ui {

// A repeating timer of the window. Its handler runs through the form's
// dispatch, between other events, on the user-interface thread.
class Timer {
 public:
  explicit Timer(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  int interval() const { return interval_; }
  void setInterval(int ms) { interval_ = ms > 0 ? ms : 1; }
  std::function<void()> onTimer;

 private:
  friend class Form;
  std::string name_;
  bool enabled_ = false;
  int interval_ = 1000;
  std::int64_t due_ = 0;  // ms of the clock passed to Form::runTimers
};

enum class MouseButton { Left, Middle, Right };

// A stop of the keyboard's focus: the control that takes it, and the ring
// drawn round it while it has the focus and the focus shows (its anchor is
// the control; an empty box: no ring, the control shows its focus itself).
struct FocusStop {
  Control* control = nullptr;
  Overlay::Ring ring;
};

class Form : public Control {
 public:
  Form(std::string name, int width, int height);
  ~Form() override;

  // Creates a control as the last child of `parent` (nullptr: the window).
  template <class T>
  T& add(Control* parent, std::string name, int left, int top, int width, int height) {
    auto owned = std::make_unique<T>(this, std::move(name), parent ? parent : this);
    T& c = *owned;
    adopt(std::move(owned), left, top, width, height);
    return c;
  }
  Timer& addTimer(std::string name, int intervalMs);

  // Finds a control by name, ignoring letter case; nullptr if there is none.
  Control* find(std::string_view name) const;
  // The same, as a given kind; throws ui::Error when it is missing.
  template <class T>
  T& get(std::string_view name) const {
    T* c = dynamic_cast<T*>(find(name));
    if (!c) throw Error("Component " + std::string(name) + " not found");
    return *c;
  }
  Timer* findTimer(std::string_view name) const;
  const std::vector<std::unique_ptr<Timer>>& timers() const { return timers_; }

  // The topmost showing control whose box holds the window point, clipped
  // by its parents; the window itself when no control does.
  Control* hitTest(int x, int y) const;

  // Mouse and keyboard input in window coordinates. A click is a press and a
  // release over the same control; the control that got the press keeps the
  // mouse until the release. A press of the middle button on an edit box
  // pastes the primary selection there.
  void mouseDown(int x, int y, MouseButton button = MouseButton::Left);
  void mouseUp(int x, int y, MouseButton button = MouseButton::Left);
  void click(int x, int y) {
    mouseDown(x, y);
    mouseUp(x, y);
  }
  // Where the pointer is while the left button is down: a button pressed
  // shows pushed in while the pointer is over it, and not while it is off it.
  void mouseMove(int x, int y);
  // The button the left button holds down with the pointer over it, or nullptr.
  const Control* pushed() const;
  void key(Key k, bool shift = false) { key(KeyPress{k, 0, shift}); }
  // A key goes to the focused control when that control uses it (editing
  // and clipboard keys in an edit box, Space on a check box or a button;
  // Enter and Space on another focused control while its focus shows: a
  // click at its centre), Enter presses the default button when one shows,
  // Tab moves the focus (along the stops, or without them while a control
  // that takes it shows); every other key goes to onKey. While the error
  // box is open keys and text are dropped.
  void key(const KeyPress& k);
  void textInput(std::string_view utf8);
  // Runs after text typed into the focused edit box went in, with the text
  // (typing only; a paste does not run it).
  std::function<void(std::string_view)> onTextInput;
  std::function<void(const KeyPress&)> onKey;
  // Whether the last input was a key that a gamepad made (KeyPress::pad), not
  // a key of the keyboard, typed text or a mouse press.
  bool padInput() const { return padInput_; }
  // Runs at every press of a mouse button on the window, before the press is
  // routed (also a press that drags the window).
  void pointerPressed();
  std::function<void()> onPointerPress;
  // A click of the right button (a press and a release over the same
  // control) runs this with the window point, through the error dispatch.
  // The left button's clicks and handlers are not touched by it.
  std::function<void(int x, int y)> onRightClick;
  // Runs after every handler the form runs, an input handler through
  // dispatch or a timer's tick, also after one that failed: the place to
  // watch what the handlers did.
  std::function<void()> afterHandler;

  // Clicks a control without the mouse: runs its click handler through the
  // dispatch, if a click at the centre of its box would reach it. The
  // control must be visible and no other control may lie over it there; its
  // parents' own visibility is not asked, so the entries of the closed menu
  // can be pressed. Returns whether the handler ran.
  bool press(Control& c);
  // The centre of a control's box, in window coordinates.
  static int centreX(const Control& c) { return c.windowLeft() + c.width() / 2; }
  static int centreY(const Control& c) { return c.windowTop() + c.height() / 2; }

  // The keyboard's focus: on an edit or check box, or on a stop. The stops
  // of what shows, in their order, come from focusStops; without it the
  // stops are the showing edit and check boxes in creation order.
  Control* focused() const { return focused_; }
  // The focus to c (nullptr: none); its ring shows or not as before.
  void setFocus(Control* c);
  // The focus to c, with its ring shown or not.
  void moveFocus(Control* c, bool shown);
  void showFocus(Control* c) { moveFocus(c, true); }
  // Whether the focus shows: a key moved it last, no mouse press since.
  bool focusShown() const { return focusShown_; }
  // Moves the focus along the stops a click at their centre reaches, after
  // the focused one (before it), round from the end to the start; it shows.
  void focusNext(bool backwards = false);
  std::function<std::vector<FocusStop>()> focusStops;
  // The stops of focusStops whose control a click at its centre reaches.
  std::vector<FocusStop> reachableStops() const;
  // Runs when the focus moved or its ring came or went (not when the focused
  // control hides: the focus then just goes).
  std::function<void()> onFocusChange;
  // Clicks at the centre of a control's box through the hit test, as a key
  // does: no mouse press is reported (onPointerPress). A key acts only where
  // a click could: nothing happens (false) unless a click at the centre
  // reaches the control (reachableAtCentre).
  bool activate(const Control& c);

  // Runs a handler; an exception escaping it stops the handler there and is
  // shown in the error box. Every input handler goes through here.
  void dispatch(const std::function<void()>& handler);
  void showError(const std::string& message);
  // True while the error box is open (shown from a handler of this form).
  bool errorShowing() const { return errorShowing_ > 0; }

  // Runs the handler of every enabled timer whose time has come, given a
  // clock in milliseconds. Returns the ms until the next one is due, or -1
  // when no timer is enabled.
  std::int64_t runTimers(std::int64_t nowMs);
  // True while no handler has run since the last timer tick: a tick then can
  // change nothing, so the event loop may sleep until the next event.
  bool quietSinceTick() const { return !activity_; }

  void setServices(const Services& s) { services_ = s; }
  const Services& services() const { return services_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  const std::string& title() const { return title_; }  // the application title
  void setCaption(std::string c) { caption_ = std::move(c); }
  const std::string& caption() const { return caption_; }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }

  // The control a left press on which drags the window (the skin background).
  void setDragControl(Control* c) { dragControl_ = c; }
  Control* dragControl() const { return dragControl_; }

  void close() { closed_ = true; }
  bool closed() const { return closed_; }

  // Set by any change a redraw must show; the platform clears it after drawing.
  bool dirty() const { return dirty_; }
  void markDirty() { dirty_ = true; }
  void clearDirty() { dirty_ = false; }
  // Counts changes to shown things; lets the platform tell hints apart.
  std::uint64_t generation() const { return generation_; }

  int textWidth(const std::string& font, int px, bool bold, std::string_view text) const;

 private:
  friend class Control;
  void adopt(std::unique_ptr<Control> c, int left, int top, int width, int height);
  void forget(Control* c);
  Control* hitIn(const Control* parent, int x, int y) const;
  // Space on the focused button or Enter with a default button showing
  // presses that button; returns whether one was pressed.
  bool pressButton(Key k);
  // A press of a mouse button, routed (mouseDown without pointerPressed).
  void buttonDown(int x, int y, MouseButton button);
  bool isStop(const Control* c) const;
  // The ring of the focus as it is now on the overlay, then onFocusChange.
  void focusMoved();
  void showRing();
  // Runs f; an exception escaping it goes to the error box, without the
  // redraw and the tick that a handler's dispatch asks for.
  template <class F, class... Args>
  void guarded(const F& f, const Args&... args);
  void handled();  // runs afterHandler

  std::vector<std::unique_ptr<Control>> owned_;
  std::vector<std::unique_ptr<Timer>> timers_;
  std::unordered_map<std::string, Control*> byName_;
  Services services_;
  std::string title_, caption_;
  Color color_{0, 85, 125};
  Control* pressed_ = nullptr;
  bool pressedUnderPointer_ = false;  // the pointer is over pressed_
  Control* rightPressed_ = nullptr;
  Control* focused_ = nullptr;
  bool focusShown_ = false;
  bool padInput_ = false;
  const Control* ringOf_ = nullptr;  // the control whose ring the focus set
  Control* dragControl_ = nullptr;
  int errorShowing_ = 0;
  bool activity_ = true;
  bool closed_ = false;
  bool dirty_ = true;
  std::uint64_t generation_ = 0;
};

// Whether `c` shows and a click at the centre of its box reaches it or a
// control of its own parent lying on it there (a peg on its hole), not a
// panel above nor a control inside it.
bool reachableAtCentre(const Control& c);

}  // namespace ui
