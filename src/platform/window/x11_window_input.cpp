/*
 * Keeps the start of the program from waiting for an X input method, and opens one later on a
 * thread of its own. StartupEnvironment changes the variables that SDL and libX11 read and puts
 * them back when it is destroyed. DeferredInputMethod::open() then starts the thread, and finish()
 * joins it and makes the input context. From open() on, an event watch looks up the text of each
 * key press on the window as SDL reports it and queues the result, which text() later matches to
 * the event the game is handling.
 */
#include "platform/window/x11_window_input.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/window/typed_text.h"

namespace platform {

namespace {

// An input method name no server has: libX11 then opens no input method
// at all instead of its local one (one look at the root window's list).
constexpr char kNoInputMethod[] = "@im=tiberlund-later";

bool sessionBusExists() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  std::string bus = std::string(runtime) + "/bus";
  return ::stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

// For "@im=ibus@x=1" the name runs from after "@im=" to the next '@', which gives "ibus" and
// false. A bare "@im=" gives an empty name and true.
bool namesLocalInputMethod(const char* xmodifiers) {
  if (!xmodifiers) return true;
  std::string_view m(xmodifiers);
  std::size_t at = m.find("@im=");
  if (at == std::string_view::npos) return true;
  std::string_view name = m.substr(at + 4);
  name = name.substr(0, name.find('@'));
  return name.empty() || name == "local" || name == "none";
}

StartupEnvironment::StartupEnvironment() {
  const char* display = std::getenv("DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  bool x11 = display && *display && (!driver || !*driver || std::strcmp(driver, "x11") == 0);
  if (!x11) return;
  if (namesLocalInputMethod(std::getenv("XMODIFIERS"))) {
    set("XMODIFIERS", kNoInputMethod);
    deferred_ = true;
  }
  // Without a session bus, SDL's look for an input method service over
  // D-Bus would start a bus launcher first.
  if (!sessionBusExists()) set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// Undone last to first, so a variable set twice would end with its oldest value. One that was
// absent is removed again, not left empty.
StartupEnvironment::~StartupEnvironment() {
  for (int i = count_ - 1; i >= 0; --i) {
    if (saved_[i].value)
      setenv(saved_[i].name.c_str(), saved_[i].value->c_str(), 1);
    else
      unsetenv(saved_[i].name.c_str());
  }
}

void StartupEnvironment::set(const char* name, const char* value) {
  Saved& s = saved_[count_++];
  s.name = name;
  if (const char* old = std::getenv(name)) s.value = old;
  setenv(name, value, 1);
}

struct XKeyEventCopy {
  XKeyEvent key;
};

struct DeferredInputMethod::X {
  Display* display = nullptr;
  Window window = 0;
  XIM im = nullptr;
  XIC ic = nullptr;
};

DeferredInputMethod::DeferredInputMethod() = default;

// The watch goes first, so that no event calls into an object being torn down. The thread is
// joined next because it writes through x_, and the context is destroyed before the method it
// belongs to. The display must still be open here.
DeferredInputMethod::~DeferredInputMethod() {
  if (watching_) SDL_DelEventWatch(&DeferredInputMethod::watch, this);
  if (opener_.joinable()) opener_.join();
  if (x_) {
    if (x_->ic) XDestroyIC(x_->ic);
    if (x_->im) XCloseIM(x_->im);
  }
  if (!savedLocale_.empty()) std::setlocale(LC_CTYPE, savedLocale_.c_str());
}

void DeferredInputMethod::open(SDL_Window* window) {
  if (x_) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  x_ = std::make_unique<X>();
  x_->display = info.info.x11.display;
  x_->window = info.info.x11.window;
  // libX11 takes the Compose table of the player's locale, as SDL does; the
  // game itself keeps the C locale, given back once the method is open.
  if (const char* now = std::setlocale(LC_CTYPE, nullptr)) savedLocale_ = now;
  std::setlocale(LC_CTYPE, "");
  // The empty string makes libX11 read XMODIFIERS, so StartupEnvironment must have put the
  // player's value back by now; otherwise the name that no server has would be used.
  XSetLocaleModifiers("");
  X* x = x_.get();
  SDL_AddEventWatch(&DeferredInputMethod::watch, this);
  watching_ = true;
  opener_ = std::thread([this, x] {
    x->im = XOpenIM(x->display, nullptr, nullptr, nullptr);
    done_ = true;
  });
}

// Blocks until the thread is through, however long XOpenIM takes. The locale is restored on
// failure too, and ic then stays null.
void DeferredInputMethod::finish() {
  if (finished_ || !x_) return;
  if (opener_.joinable()) opener_.join();
  finished_ = true;
  if (!savedLocale_.empty()) std::setlocale(LC_CTYPE, savedLocale_.c_str());
  savedLocale_.clear();
  if (!x_->im) return;
  x_->ic = XCreateIC(x_->im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                     x_->window, XNFocusWindow, x_->window, nullptr);
  // focus() calls made before the context existed were only noted in focused_; the last of them
  // takes effect here.
  if (x_->ic && focused_) XSetICFocus(x_->ic);
}

// The way to finish without waiting: it does nothing until the thread has reported that it is
// done.
void DeferredInputMethod::settle() {
  if (!finished_ && done_) finish();
}

bool DeferredInputMethod::usable() {
  if (!x_) return false;
  finish();
  return x_->ic != nullptr;
}

// False while the method is still being opened, when the answer is not known yet; true before
// open().
bool DeferredInputMethod::unavailable() const { return !x_ || (finished_ && !x_->ic); }

void DeferredInputMethod::focus(bool on) {
  focused_ = on;
  if (!finished_ || !x_ || !x_->ic) return;
  if (on)
    XSetICFocus(x_->ic);
  else
    XUnsetICFocus(x_->ic);
}

namespace {

const XKeyEvent* keyPress(const SDL_Event& event, Window window) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return nullptr;
  const XEvent& xe = event.syswm.msg->msg.x11.event;
  if (xe.type != KeyPress || xe.xkey.window != window) return nullptr;
  return &xe.xkey;
}

}  // namespace

// The first key press may wait in here for the thread, through lookUp() and usable(). A key
// without text is queued as well, and beyond 256 entries the oldest is dropped, so keys nobody
// asks about do not pile up.
int DeferredInputMethod::watch(void* self, SDL_Event* event) {
  auto& im = *static_cast<DeferredInputMethod*>(self);
  // X events come only from the game's thread, which alone sets x_.
  if (event->type != SDL_SYSWMEVENT || !im.x_) return 0;
  const XKeyEvent* key = keyPress(*event, im.x_->window);
  if (!key) return 0;
  XKeyEventCopy copy{*key};
  Typed t{key->serial, key->time, key->keycode, im.lookUp(copy)};
  im.typed_.push_back(std::move(t));
  if (im.typed_.size() > 256) im.typed_.pop_front();
  return 0;
}

std::optional<std::string> DeferredInputMethod::lookUp(XKeyEventCopy& copy) {
  if (!usable()) return std::nullopt;
  char buf[64];
  KeySym sym = 0;
  Status status = 0;
  int n = Xutf8LookupString(x_->ic, &copy.key, buf, sizeof buf - 1, &sym, &status);
  // This also turns away XBufferOverflow, where n is the size needed and not what was written, so
  // n stays within buf below.
  if (status != XLookupChars && status != XLookupBoth) return std::nullopt;
  return lookedUpText(buf, n);
}

std::optional<std::string> DeferredInputMethod::text(const SDL_Event& event) {
  if (!x_) return std::nullopt;
  const XKeyEvent* key = keyPress(event, x_->window);
  if (!key) return std::nullopt;
  // Entries ahead of the match are dropped, so ask once per key press and in order. With A, B and
  // C queued, asking for B drops A and leaves C; asking for A after that would empty the queue and
  // find nothing.
  while (!typed_.empty()) {
    Typed t = std::move(typed_.front());
    typed_.pop_front();
    if (t.serial == key->serial && t.time == key->time && t.keycode == key->keycode) return t.text;
  }
  return std::nullopt;
}

}  // namespace platform
