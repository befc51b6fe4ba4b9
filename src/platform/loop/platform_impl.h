#pragma once
// The parts of the Platform, each owning its own state, and the event loop
// that ties them to the form.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/opener.h"
#include "platform/draw/fonts.h"
#include "platform/draw/scale.h"
#include "platform/draw/window_overlay.h"
#include "platform/loop/first_activation.h"
#include "platform/loop/game_window.h"
#include "platform/loop/long_work.h"
#include "platform/loop/platform.h"
#include "platform/loop/window_thread.h"
#include "platform/pad/game_pads.h"
#include "platform/sound/audio.h"
#include "platform/speech/speech_dispatcher.h"
#include "platform/window/button_places.h"
#include "platform/window/clipboard.h"
#include "platform/window/control_drag.h"
#include "platform/window/cursor_control.h"
#include "platform/window/frame_trace.h"
#include "platform/window/hover_tips.h"
#include "platform/window/text_entry.h"
#include "platform/window/wayland_driver.h"
#include "platform/window/wayland_frames.h"
#include "platform/window/wayland_window.h"
#include "platform/window/window_drag.h"
#include "ui/form.h"
#include "ui/services.h"

namespace platform {

// The modal error box over the game window, which goes on drawing and
// running its timers meanwhile.
class ModalErrorBox : public ui::ErrorBox {
 public:
  explicit ModalErrorBox(Platform::Impl& impl) : impl_(impl) {}
  void show(const std::string& title, const std::string& text) override;

 private:
  Platform::Impl& impl_;
};

struct Platform::Impl {
  static std::int64_t now() { return static_cast<std::int64_t>(SDL_GetTicks64()); }

  FrameTrace trace;
  // No window within a few seconds (SDL waiting for a display, a compositor
  // or a window manager that never answers): the program says so and ends.
  WindowWatchdog shown{8};
  FontLibrary fonts;
  CursorControl cursors;
  SdlClipboard clipboard;
  ModalErrorBox errors{*this};
  std::unique_ptr<Audio> audio;
  WindowLongWork longWork{{[this] { return window.id(); },
                           [this] {
                             lost = true;
                             drawIfNeeded();
                           },
                           [this] {
                             if (form) form->close();
                           },
                           [this] { drawIfNeeded(); },
                           [this](int x, int y) -> const ui::Control* {
                             return form ? form->hitTest(toWindow(x), toWindow(y)) : nullptr;
                           }}};

  ui::Form* form = nullptr;
  // Device pixels per window pixel, chosen once at start.
  int scale = 1;
  int toWindow(int device) const { return toWindowPixels(device, scale); }
  GameWindow window;
  bool repaint = false;  // a redraw the form's dirty flag does not know of
  // The window may have lost what it showed (exposed): drawn again, all of
  // it unless the X server told what.
  bool lost = false;
  int modalDepth = 0;
  // A close request of the system (SIGTERM, the window manager's close of the
  // last window) came while an error box showed: the program ends.
  bool quitRequested = false;
  FirstActivation firstActivation;

  WindowDrag drag{trace};
  // Dragging a peg onto its hole, while the form is open.
  std::optional<ControlDrag> controlDrag;
  ButtonPlaces buttons;
  HoverTips tips{fonts, trace};
  TextEntry text;
  // Work of other threads for the window's thread.
  WindowPoster poster;
  // What it could not open is told on the window's thread: after the poster.
  XdgOpener opener{&poster};
  WindowOverlay overlay{[this] { repaint = true; }};
  // The voice; its answers are posted to the window's thread, so it goes
  // before the poster.
  SpeechDispatcher speech;
  // The gamepads, opened after the first frame.
  GamePads pads;

  // The factor for a window of that size in window pixels.
  void pickScale(int width, int height);
  // On Wayland, when the window went to an output of another scale (and
  // GDK_SCALE does not decide): the window drawn at that scale from now on.
  void followOutputScale();
  // Makes the window for `f`, shows it with its first frame and starts the
  // audio and the gamepads.
  void open(ui::Form& f);
  // Runs the event loop until the form is closed.
  void loop();
  void close();

  void draw();
  void drawIfNeeded();
  // How long the loop may wait for the next event (ms, -1: no limit), given
  // the wait until the next timer.
  std::int64_t timeout(std::int64_t timerWait) const;
  // The event functions, one per kind of event.
  void handle(const SDL_Event& ev);
  void onQuit();
  void onWindowEvent(const SDL_WindowEvent& e);
  void onSysWmEvent(const SDL_Event& ev);
  void onMotion(const SDL_MouseMotionEvent& m);
  void onButtonDown(const SDL_MouseButtonEvent& b);
  void onButtonUp(const SDL_MouseButtonEvent& b);
  void onKeyDown(const SDL_KeyboardEvent& k);
  void onTextInput(const SDL_TextInputEvent& t);
  // A gamepad's event, and a held direction's repeat: the keys they make.
  void onPad(const SDL_Event& ev);
  void padRepeat();
  void padKey(const ui::KeyPress& k);
  // After each batch of events: the window's move, the text input, the tip.
  void afterBatch();
  bool ours(Uint32 windowId) const { return windowId == window.id(); }
  // The mouse at a point of the window in device pixels.
  void mouseMoved(int x, int y);
  // A press of a mouse button or a key: the tip goes.
  void pressed() { tips.pressed(); }
  // Whether an edit box that shows has the focus.
  bool wantsText() const;
};

// A wait (ms, -1: none) cut short at `due` (ms of Impl::now(), -1: none).
std::int64_t waitUntil(std::int64_t wait, std::int64_t due);

}  // namespace platform
