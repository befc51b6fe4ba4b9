// The event loop's functions, one per kind of SDL event.
#include <SDL.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/loop/platform_impl.h"
#include "platform/window/input_map.h"
#include "platform/window/typed_text.h"
#include "platform/window/x11_window.h"

namespace platform {

// Routes each SDL event to the form or to the part that keeps that state: window drag, control
// drag, tips, text, gamepads. The handlers use `form` unchecked, so they may run only between
// open() and close(). Several ask for a redraw by setting `repaint` or `lost`, which drawIfNeeded
// acts on at the loop's next turn. Mouse positions come in device pixels: the form's hit tests
// need toWindow first, the drags take them unscaled.
void Platform::Impl::handle(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      return onQuit();
    case SDL_WINDOWEVENT:
      return onWindowEvent(ev.window);
    case SDL_SYSWMEVENT:
      return onSysWmEvent(ev);
    case SDL_MOUSEMOTION:
      return onMotion(ev.motion);
    case SDL_MOUSEBUTTONDOWN:
      return onButtonDown(ev.button);
    case SDL_MOUSEBUTTONUP:
      return onButtonUp(ev.button);
    case SDL_KEYDOWN:
      return onKeyDown(ev.key);
    case SDL_TEXTINPUT:
      return onTextInput(ev.text);
    default:
      return onPad(ev);  // the gamepads' events
  }
}

void Platform::Impl::onQuit() { form->close(); }

void Platform::Impl::onWindowEvent(const SDL_WindowEvent& e) {
  if (e.event == SDL_WINDOWEVENT_ENTER) cursors.entered();  // any of the program's windows
  if (!ours(e.windowID)) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      form->close();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      lost = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_FOCUS_GAINED:  // the window keeps what it shows
      firstActivation();
      break;
    case SDL_WINDOWEVENT_MOVED:  // on Wayland: it entered an output
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      followOutputScale();
      break;
    case SDL_WINDOWEVENT_LEAVE:
      if (!drag.active()) tips.left();
      break;
    default:
      break;
  }
}

void Platform::Impl::onSysWmEvent(const SDL_Event& ev) {
  tips.handle(ev);
  window.handle(ev);  // what the window lost
  buttons.seen(ev, window.sdl());
  if (std::optional<std::string> typed = text.typed(ev)) form->textInput(*typed);
  // Hover and tooltips follow the X server's motions too: SDL misses the
  // first motion after a right-button release.
  int x = 0, y = 0;
  // onMotion skips mouseMoved once tips.followsX() holds, so one motion is not handled from both
  // sources.
  if (!drag.active() && x11MotionPosition(ev, window.sdl(), x, y)) {
    tips.followX();
    mouseMoved(x, y);
  }
  drag.xEvent(ev);
}

void Platform::Impl::onMotion(const SDL_MouseMotionEvent& m) {
  if (!ours(m.windowID)) return;
  // The window drag takes the motion alone; afterBatch moves the window, one call for a whole
  // batch of motions.
  if (drag.active()) return drag.motion(window.sdl(), m);
  if (controlDrag && controlDrag->motion(m)) repaint = true;
  if (!tips.followsX()) mouseMoved(m.x, m.y);  // not on X11
}

void Platform::Impl::onButtonDown(const SDL_MouseButtonEvent& b) {
  if (!ours(b.windowID)) return;
  const ButtonPlace at = buttons.take(b);
  const int x = toWindow(at.inWindow.x), y = toWindow(at.inWindow.y);
  if (trace.on()) {
    const ui::Control* h = form->hitTest(x, y);
    std::fprintf(stderr, "tiberlund-trace press button %d at %d,%d on %s\n", b.button, x, y,
                 h ? h->name().c_str() : "-");
    trace.line("press");
  }
  pressed();
  if (drag.active()) return;
  if (b.button == SDL_BUTTON_LEFT && form->dragControl() &&
      form->hitTest(x, y) == form->dragControl()) {
    // Where the press was, not where the pointer is by now.
    drag.start(window.sdl(), at.inWindow, at.onScreen);
    form->pointerPressed();  // the form hears of the press, which it does not get
    return;
  }
  window.prepareFrame();  // for the release's frame (a click's), or the press's own
  if (std::optional<ui::MouseButton> button = mapButton(b.button))
    if (controlDrag && controlDrag->press(at.inWindow, *button)) repaint = true;
}

void Platform::Impl::onButtonUp(const SDL_MouseButtonEvent& b) {
  if (!ours(b.windowID)) return;
  const ButtonPlace at = buttons.take(b);
  trace.line("release");
  // The press that began the window drag never reached controlDrag, so its release must not
  // either. Other buttons' releases are dropped until the left one ends the drag.
  if (drag.active()) {
    if (b.button == SDL_BUTTON_LEFT) drag.end();
    return;
  }
  if (std::optional<ui::MouseButton> button = mapButton(b.button))
    if (controlDrag && controlDrag->release(at.inWindow, *button)) repaint = true;
}

void Platform::Impl::onKeyDown(const SDL_KeyboardEvent& k) {
  if (!ours(k.windowID)) return;
  // Comes before the mapping, so a key that maps to nothing still dismisses the tip.
  pressed();
  std::optional<ui::KeyPress> key = mapKey(k);
  if (!key) return;
  // In an edit box a space arrives as text.
  if (key->key == ui::Key::Space && form->focused() && form->focused()->kind() == ui::Kind::Edit)
    return;
  form->key(*key);
}

void Platform::Impl::onTextInput(const SDL_TextInputEvent& t) {
  if (ours(t.windowID)) form->textInput(textInputText(t));
}

void Platform::Impl::onPad(const SDL_Event& ev) {
  if (std::optional<ui::KeyPress> k = pads.handle(ev, now())) padKey(*k);
}

// Called at the top of each loop turn; timeout() counts pads.due() in, so the loop wakes for a
// repeat without any event.
void Platform::Impl::padRepeat() {
  if (std::optional<ui::KeyPress> k = pads.repeat(now())) padKey(*k);
}

void Platform::Impl::padKey(const ui::KeyPress& k) {
  // The same path as a key of the keyboard.
  pressed();
  form->key(k);
}

void Platform::Impl::mouseMoved(int x, int y) {
  const ui::Control* c = form->hitTest(toWindow(x), toWindow(y));
  // The bare form counts as no control for the cursor and the tips.
  if (c && c->kind() == ui::Kind::Form) c = nullptr;
  cursors.hover(c);
  tips.moved(c, {x, y});
}

void Platform::Impl::afterBatch() {
  drag.moveWindow(window.sdl());
  text.update(window.sdl(), wantsText());
  tips.showIfDue(window.sdl(), {form->width() * scale, form->height() * scale});
  cursors.update();
}

bool Platform::Impl::wantsText() const {
  const ui::Control* f = form->focused();
  return f && f->kind() == ui::Kind::Edit && f->showing();
}

}  // namespace platform
