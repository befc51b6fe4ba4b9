#include "platform/loop/platform.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/loop/error_box.h"
#include "platform/loop/platform_impl.h"
#include "platform/speech/session_bus.h"
#include "platform/window/x11_window.h"
#include "platform/window/x11_window_input.h"

namespace platform {

namespace {

// With the trace on, every stretch of work of the loop of 2 ms or more is
// told ("busy:<ms>"): the window answers nothing meanwhile.
class BusyTrace {
 public:
  explicit BusyTrace(const FrameTrace& trace) : trace_(trace) {}
  // The loop goes to wait for an event.
  void waiting() const {
    if (!trace_.on()) return;
    double ms = static_cast<double>(SDL_GetPerformanceCounter() - since_) * tickMs_;
    if (ms < 2) return;
    char what[32];
    std::snprintf(what, sizeof what, "busy:%.2f", ms);
    trace_.line(what);
  }
  // An event came, or the wait ended.
  void working() { since_ = SDL_GetPerformanceCounter(); }

 private:
  const FrameTrace& trace_;
  const double tickMs_ = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 since_ = SDL_GetPerformanceCounter();
};

// Waits for the next event, at most `t` ms (-1: for as long as it takes).
bool waitForEvent(SDL_Event& ev, std::int64_t t) {
  return t < 0
             ? SDL_WaitEvent(&ev) != 0
             : SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<std::int64_t>(t, INT_MAX))) != 0;
}

// Once the window has gone the program only lets go of what it holds: the
// sound's last fade and its device, the speech service's and the session
// bus's connections, SDL. A sound server or a bus that takes its time over
// that must not keep the program (and its sound device) for a second or
// more after the player closed it: this long after the window went, the
// process ends, with whatever is still unfinished. Nothing is lost: the
// score file is written whole when the store button is clicked, never at
// the end.
constexpr auto kEndingAfterWindow = std::chrono::milliseconds(120);

// Set and not empty.
const char* named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value ? value : nullptr;
}

// Why no display opened, naming what the environment named.
std::string noDisplay() {
  const char* x = named("DISPLAY");
  const char* wayland = named("WAYLAND_DISPLAY");
  if (!x && !wayland) return "no X11 or Wayland display (DISPLAY and WAYLAND_DISPLAY are not set)";
  std::string why;
  if (x) why = "cannot open the X display \"" + std::string(x) + "\" (DISPLAY)";
  if (wayland)
    why += (why.empty() ? "cannot open the Wayland display \"" : ", nor the Wayland display \"") +
           std::string(wayland) + "\" (WAYLAND_DISPLAY)";
  return why;
}

}  // namespace

void endSoonAfterTheWindow() {
  FrameTrace().line("phase:closed");
  try {
    std::thread([] {
      std::this_thread::sleep_for(kEndingAfterWindow);
      // Only the program's own streams: a helper thread of a library may
      // hold the lock of one of its own for good (waiting on a service that
      // never answers), and flushing every stream would wait for it.
      std::fflush(stdout);
      std::_Exit(0);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the program ends when its cleaning up is done.
  }
}

std::int64_t waitUntil(std::int64_t wait, std::int64_t due) {
  if (due < 0) return wait;
  const std::int64_t d = std::max<std::int64_t>(0, due - Platform::Impl::now());
  return wait < 0 ? d : std::min(wait, d);
}

void Platform::Impl::pickScale(int width, int height) {
  // GDK_SCALE and Xft.dpi: the desktop's word to X11 programs, and the only
  // things outside the game that it reads.
  const char* gdkScale = std::getenv("GDK_SCALE");
  std::string dpi;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (scaleFromGdkScale(gdkScale) == 0 && driver && std::string_view(driver) == "x11")
    dpi = x11XftDpi();
  SDL_Rect screen{0, 0, 0, 0};
  if (onWayland()) {
    // The compositor's word: its outputs' scale (as an Xft.dpi of 96 dpi a
    // step); it places the window itself, wherever it fits.
    if (scaleFromGdkScale(gdkScale) == 0)
      dpi = std::to_string(96 * std::clamp(waylandOutputScale(), 1, kMaxScale));
  } else if (SDL_GetDisplayBounds(0, &screen) != 0) {
    screen = {0, 0, 0, 0};
  }
  scale =
      chooseScale(gdkScale, dpi.empty() ? nullptr : dpi.c_str(), screen.w, screen.h, width, height);
  fonts.setScale(scale);
  cursors.setScale(scale);
  if (onWayland()) tellPointerAtScale(scale);
  if (trace.on()) std::fprintf(stderr, "tiberlund-trace scale %d\n", scale);
}

void Platform::Impl::followOutputScale() {
  if (!form || !onWayland() || scaleFromGdkScale(std::getenv("GDK_SCALE")) != 0) return;
  const int k = std::min(window.outputScale(), kMaxScale);
  if (k < 1 || k == scale) return;
  scale = k;
  fonts.setScale(k);
  cursors.setScale(k);
  tellPointerAtScale(k);
  tips.hide();
  controlDrag.emplace(*form, k);
  window.rescale(*form, k, fonts);
  lost = true;  // all of it again, at the new factor
  if (trace.on()) std::fprintf(stderr, "tiberlund-trace scale %d\n", scale);
}

void Platform::Impl::draw() {
  Painter* painter = window.painter();
  if (!painter || !form) return;
  if (fonts.takeAddedFlag()) painter->forgetText();
  tips.hideIfGone();
  painter->setRing(overlay.ring());
  if (auto dragged = controlDrag ? controlDrag->picture() : std::nullopt)
    painter->setDragged(dragged->control, dragged->left, dragged->top, dragged->carried);
  else
    painter->setDragged(nullptr);
  window.present(*form, lost);  // only what changed, unless the window lost it
  if (const char* path = window.canvasPath(); path && trace.on())
    trace.line(("canvas:" + std::string(path)).c_str());
  form->clearDirty();
  repaint = false;
  lost = false;
  trace.frameDrawn();
  trace.line("frame");
}

void Platform::Impl::drawIfNeeded() {
  // A new note shows from now; one whose time is over goes.
  if (Painter* painter = window.painter(); form && painter && overlay.updateNote(now())) {
    painter->setNote(overlay.note());
    repaint = true;
    if (trace.on()) {
      // One word, as every trace line's what: the note's text with "_" for
      // its spaces and "|" between its lines (none: the note went).
      std::string what = "note:" + overlay.note();
      std::replace(what.begin(), what.end(), ' ', '_');
      std::replace(what.begin(), what.end(), '\n', '|');
      trace.line(what.c_str());
    }
  }
  if (form && (form->dirty() || repaint || lost)) draw();
}

std::int64_t Platform::Impl::timeout(std::int64_t timerWait) const {
  // After a tick with no handler since, another tick can change nothing:
  // sleep until the next event.
  std::int64_t t = (timerWait < 0 || form->quietSinceTick()) ? -1 : timerWait;
  return waitUntil(waitUntil(waitUntil(t, tips.due()), overlay.noteEnd()), pads.due());
}

void Platform::Impl::open(ui::Form& f) {
  trace.line("phase:run");
  form = &f;
  controlDrag.emplace(f, scale);
  shown.arm(onWayland() ? "the Wayland compositor did not show it" : "the X server did not map it");
  window.create(f, scale, fonts);
  if (onWayland())
    cursors.useWayland(window.sdl(), [this](const std::string& what) {
      if (trace.on()) trace.line(("cursor:" + what).c_str());
    });
  trace.line("phase:window");
  window.show(f, scale, trace, [this] {  // a press that moves the window (Wayland)
    pressed();
    form->pointerPressed();
  });
  draw();
  shown.disarm();
  // Once the first frame is on the screen: the gamepads, then the audio on
  // its own thread. SDL starts a subsystem for one thread at a time, and the
  // audio's thread starts SDL's audio: the gamepads' start comes first.
  pads.begin();
  audio->begin();
}

void Platform::Impl::loop() {
  BusyTrace busy(trace);
  while (!form->closed()) {
    // What other threads posted (the solver's answers), between events.
    poster.run([this](const char* what) { form->showError(what); });
    padRepeat();
    if (form->closed()) break;
    // A tick after a tick with no handler in between can change nothing.
    std::int64_t wait = form->quietSinceTick() ? -1 : form->runTimers(now());
    drawIfNeeded();
    if (form->closed()) break;
    const std::int64_t t = timeout(wait);
    SDL_Event ev;
    busy.waiting();
    const bool got = waitForEvent(ev, t);
    busy.working();
    if (got) {
      do {
        handle(ev);
      } while (!form->closed() && SDL_PollEvent(&ev));
    }
    afterBatch();
  }
}

void Platform::Impl::close() {
  if (drag.active()) drag.end();
  tips.hide();
  SDL_HideWindow(window.sdl());
  controlDrag.reset();
  form = nullptr;
}

void ModalErrorBox::show(const std::string& title, const std::string& text) {
  Platform::Impl& p = impl_;
  if (p.quitRequested) return;  // the program is ending: no more boxes
  ModalHost host;
  host.quitRequested = [&p] {
    p.quitRequested = true;
    if (p.form) p.form->close();
  };
  if (p.window.sdl() && p.form) {
    host.gameWindowId = p.window.id();
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(p.window.sdl(), &x, &y);
    SDL_GetWindowSize(p.window.sdl(), &w, &h);
    host.over = {x, y, w, h};
    if (p.drag.active()) p.drag.end();
    p.pressed();
    // Deep nesting (a timer that fails on every tick) stops the game's
    // timers inside the innermost boxes.
    bool runTimers = p.modalDepth < 4;
    host.idle = [&p, runTimers]() -> std::int64_t {
      std::int64_t wait =
          runTimers && !p.form->quietSinceTick() ? p.form->runTimers(Platform::Impl::now()) : -1;
      p.drawIfNeeded();
      p.cursors.update();
      return waitUntil((wait < 0 || p.form->quietSinceTick()) ? -1 : wait, p.overlay.noteEnd());
    };
    host.gameEvent = [&p](const SDL_Event& ev) {
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) p.lost = true;
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {  // ends the program, box and all
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
    };
  }
  ++p.modalDepth;
  runErrorBox(p.fonts, title, text, host);
  --p.modalDepth;
  p.pads.sync();  // gamepads that came or went while the box took their events
  // Closing the only window (the box at start-up) is a close request too.
  if (SDL_HasEvent(SDL_QUIT)) host.quitRequested();
  if (p.form) p.lost = true;  // the box lay over it
}

Platform::Platform() : Platform(0, 0) {}

Platform::Platform(int windowWidth, int windowHeight) : impl_(std::make_unique<Impl>()) {
  // The helper threads (fonts, pictures, the input method, the audio) take
  // little memory each: one malloc arena for all keeps what one frees
  // usable by the others instead of resident in an arena of its own.
  mallopt(M_ARENA_MAX, 1);
  impl_->trace.line("phase:main");
  // From here to the end of the start nothing may wait for ever: a display,
  // a bus or a library that never answers ends the program with a word on
  // stderr instead of leaving it running without a window.
  impl_->shown.arm("the start did not finish (the display, a bus or a library did not answer)");
  impl_->fonts.lookAhead();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A mouse-driven board game keeps no screen awake (and asking D-Bus to
  // inhibit the screen saver costs start-up time).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Wayland in a Wayland session, else X11.
  if (const std::string why = chooseVideoDriver(); !why.empty())
    throw StartupError("cannot open the display: " + why);
  // Before SDL's X11 driver starts: it chains its own handler to this one and
  // puts this one back when it ends, while it closes its connections.
  tolerateStaleX11Wakeups();
  {
    StartupEnvironment quickStart;
    BusesForSdl buses;  // a bus that does not answer must not hold the start
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::string why = named("SDL_VIDEODRIVER") ? SDL_GetError() : noDisplay();
      SDL_Quit();
      throw StartupError("cannot open the display: " +
                         (why.empty() ? std::string("no video device") : why));
    }
    impl_->text.setDeferred(quickStart.inputMethodDeferred());
  }
  // Without a display SDL falls back to its offscreen driver, where nobody
  // would see the game: that is no display, unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!wanted || !*wanted) &&
      (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
    SDL_Quit();
    throw StartupError("cannot open the display: " + noDisplay());
  }
  if (windowWidth > 0 && windowHeight > 0) impl_->pickScale(windowWidth, windowHeight);
  SDL_StopTextInput();
  if (TTF_Init() != 0) {
    std::string why = TTF_GetError();
    SDL_Quit();
    throw StartupError("cannot start the font renderer: " + why);
  }
  impl_->trace.line("phase:sdl-ready");
  impl_->audio = std::make_unique<Audio>();  // starts after the first frame
  impl_->trace.line("phase:audio-ready");
  // The window's own watch starts as it is shown; an error box of the
  // start may wait for the player meanwhile.
  impl_->shown.disarm();
}

Platform::~Platform() {
  impl_->window.destroy();
  impl_->audio.reset();  // the sound's last fade, once the window is gone
  impl_.reset();         // the fonts close before SDL_ttf stops
  TTF_Quit();
  SDL_Quit();
  FrameTrace().line("phase:ended");
}

ui::Services Platform::services() {
  Impl& p = *impl_;
  return ui::Services{&p.audio->sound(), &p.audio->music(), &p.fonts,     &p.cursors,
                      &p.opener,         &p.errors,         &p.fonts,     &p.longWork,
                      &p.poster,         &p.overlay,        &p.clipboard, &p.speech};
}

int Platform::run(ui::Form& form, const std::function<void()>& onFirstActivate) {
  Impl& p = *impl_;
  if (p.quitRequested) {  // while the start-up's error box showed: no window
    form.close();
    return 0;
  }
  p.firstActivation = FirstActivation(onFirstActivate);
  p.open(form);
  p.loop();
  p.close();
  return 0;
}

}  // namespace platform
