#include "platform/loop/platform.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <optional>
#include <string>

#include "assets/assets.h"
#include "platform/sound/audio.h"
#include "platform/loop/error_box.h"
#include "platform/draw/fonts.h"
#include "platform/loop/long_work.h"
#include "platform/desktop/opener.h"
#include "platform/draw/painter.h"
#include "platform/draw/scale.h"
#include "platform/window/shape.h"
#include "platform/window/tooltip_window.h"
#include "platform/draw/window_note.h"
#include "platform/window/window_canvas.h"
#include "platform/window/window_shape.h"
#include "platform/loop/window_thread.h"
#include "platform/window/x11_window.h"
#include "platform/window/x11_window_input.h"

namespace platform {

namespace {

constexpr std::int64_t kTooltipDelayMs = 600;

struct Tooltip {
  bool shown = false;
  int x = 0, y = 0;  // the mouse, in window coordinates
};

std::optional<ui::KeyPress> mapKey(const SDL_KeyboardEvent& e) {
  const SDL_Keysym& k = e.keysym;
  ui::KeyPress p;
  p.shift = (k.mod & KMOD_SHIFT) != 0;
  p.ctrl = (k.mod & KMOD_CTRL) != 0;
  p.alt = (k.mod & KMOD_ALT) != 0;
  p.repeat = e.repeat != 0;
  const bool keypadArrows = !(k.mod & KMOD_NUM);
  auto as = [&p](ui::Key key) {
    p.key = key;
    return std::optional<ui::KeyPress>(p);
  };
  switch (k.sym) {
    case SDLK_TAB:
      return as(ui::Key::Tab);
    case SDLK_LEFT:
      return as(ui::Key::Left);
    case SDLK_RIGHT:
      return as(ui::Key::Right);
    case SDLK_UP:
      return as(ui::Key::Up);
    case SDLK_DOWN:
      return as(ui::Key::Down);
    case SDLK_KP_4:
      if (keypadArrows) return as(ui::Key::Left);
      break;
    case SDLK_KP_6:
      if (keypadArrows) return as(ui::Key::Right);
      break;
    case SDLK_KP_8:
      if (keypadArrows) return as(ui::Key::Up);
      break;
    case SDLK_KP_2:
      if (keypadArrows) return as(ui::Key::Down);
      break;
    case SDLK_HOME:
      return as(ui::Key::Home);
    case SDLK_END:
      return as(ui::Key::End);
    case SDLK_BACKSPACE:
      return as(ui::Key::Backspace);
    case SDLK_DELETE:
      return as(ui::Key::Delete);
    case SDLK_SPACE:
      return as(ui::Key::Space);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return as(ui::Key::Enter);
    case SDLK_ESCAPE:
      return as(ui::Key::Escape);
    case SDLK_F1:
      return as(ui::Key::F1);
    case SDLK_F2:
      return as(ui::Key::F2);
    default:
      break;
  }
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) {
    if (p.ctrl && k.sym == SDLK_a) return as(ui::Key::SelectAll);
    p.letter = static_cast<char>('a' + (k.sym - SDLK_a));
    return as(ui::Key::Letter);
  }
  return std::nullopt;
}

}  // namespace

class CursorControl : public ui::CursorService {
 public:
  int scale = 1;  // the game's cursor is shown enlarged by whole blocks
  ~CursorControl() override {
    if (custom_) SDL_FreeCursor(custom_);
    if (arrow_) SDL_FreeCursor(arrow_);
    if (hand_) SDL_FreeCursor(hand_);
  }
  void setScreenCursor(const ui::CursorImage* image) override {
    screenWide_ = true;
    SDL_Cursor* made = nullptr;
    if (image && image->width > 0 && image->height > 0 && image->width <= 256 &&
        image->height <= 256 &&
        image->rgba.size() >= static_cast<std::size_t>(image->width) * image->height * 4) {
      const ui::CursorImage* shown = image;
      ui::CursorImage enlarged;
      if (scale > 1) {
        enlarged = enlarge(*image, scale);
        shown = &enlarged;
      }
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<std::uint8_t*>(shown->rgba.data()), shown->width, shown->height, 32,
          shown->width * 4, SDL_PIXELFORMAT_RGBA32);
      if (s) {
        made = SDL_CreateColorCursor(s, std::clamp(shown->hotspotX, 0, shown->width - 1),
                                     std::clamp(shown->hotspotY, 0, shown->height - 1));
        SDL_FreeSurface(s);
      }
    }
    SDL_Cursor* old = custom_;
    custom_ = made;
    show(custom_ ? custom_ : system(false));
    if (old) SDL_FreeCursor(old);
  }
  // Over a control, while no screen-wide cursor is set.
  void hover(const ui::Control* c) {
    if (screenWide_) return;
    show(system(c && c->cursor() == ui::CursorShape::HandPoint));
  }

 private:
  // Each pixel a block of k x k, the hotspot at its block's corner.
  static ui::CursorImage enlarge(const ui::CursorImage& from, int k) {
    ui::CursorImage to;
    to.width = from.width * k;
    to.height = from.height * k;
    to.hotspotX = from.hotspotX * k;
    to.hotspotY = from.hotspotY * k;
    to.rgba.resize(static_cast<std::size_t>(to.width) * to.height * 4);
    for (int y = 0; y < to.height; ++y)
      for (int x = 0; x < to.width; ++x)
        std::copy_n(&from.rgba[(static_cast<std::size_t>(y / k) * from.width + x / k) * 4], 4,
                    &to.rgba[(static_cast<std::size_t>(y) * to.width + x) * 4]);
    return to;
  }
  SDL_Cursor* system(bool hand) {
    SDL_Cursor*& slot = hand ? hand_ : arrow_;
    if (!slot)
      slot = SDL_CreateSystemCursor(hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    return slot;
  }
  void show(SDL_Cursor* c) {
    if (c && c != current_) SDL_SetCursor(c);
    if (c) current_ = c;
  }
  bool screenWide_ = false;
  SDL_Cursor* custom_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  SDL_Cursor* hand_ = nullptr;
  SDL_Cursor* current_ = nullptr;
};

class ModalErrorBox : public ui::ErrorBox {
 public:
  explicit ModalErrorBox(Platform::Impl& impl) : impl_(impl) {}
  void show(const std::string& title, const std::string& text) override;

 private:
  Platform::Impl& impl_;
};

struct Platform::Impl {
  FontLibrary fonts;
  XdgOpener opener;
  CursorControl cursors;
  ModalErrorBox errors{*this};
  std::unique_ptr<Audio> audio;
  WindowLongWork longWork{{[this] { return window ? SDL_GetWindowID(window) : 0u; },
                           [this] {
                             repaint = true;
                             drawIfNeeded();
                           },
                           [this] {
                             if (form) form->close();
                           }}};

  ui::Form* form = nullptr;
  // Device pixels per window pixel, chosen once at start.
  int scale = 1;
  int toWindow(int device) const { return toWindowPixels(device, scale); }
  SDL_Window* window = nullptr;
  std::unique_ptr<WindowCanvas> canvas;
  Painter* painter = nullptr;  // the canvas's
  bool trace = false;
  int frames = 0;
  bool repaint = false;  // a redraw the form's dirty flag does not know of
  int modalDepth = 0;
  // A close request of the system (SIGTERM, the window manager's close of the
  // last window) came while an error box showed: the program ends.
  bool quitRequested = false;

  // Dragging the window.
  bool dragging = false;
  int dragMouseX = 0, dragMouseY = 0, dragWinX = 0, dragWinY = 0, dragLastX = 0, dragLastY = 0;
  bool dragMoved = false;
  bool xDragEvents = false;  // the X server's pointer events drive the drag
  // Where the X server put the last button event, for the SDL event that follows.
  int buttonX = 0, buttonY = 0, buttonRootX = 0, buttonRootY = 0;
  bool haveButtonPosition = false, haveButtonRoot = false;
  bool xMotions = false;  // the X server's motions drive the hover, not SDL's
  void buttonPosition(const SDL_MouseButtonEvent& b, int& x, int& y) {
    x = haveButtonPosition ? buttonX : b.x;
    y = haveButtonPosition ? buttonY : b.y;
    haveButtonRoot = haveButtonPosition;
    haveButtonPosition = false;
  }

  // Tooltips.
  const ui::Control* hover = nullptr;
  bool tipSuppressed = false;
  std::int64_t tipDue = -1;
  Tooltip tip;
  TooltipWindow tipWindow{fonts};

  bool textInputOn = false;  // SDL's own text input
  // The local input method, opened when an edit box first takes the focus.
  bool imDeferred = false;
  bool imFocus = false;
  DeferredInputMethod im;

  // Work of other threads for the window's thread.
  WindowPoster poster;
  // The form's note: the serial drawn last, and when it goes (-1: none shows).
  std::uint64_t noteSerial = 0;
  std::int64_t noteEnd = -1;

  ~Impl() {
    painter = nullptr;
    canvas.reset();
    if (window) SDL_DestroyWindow(window);
  }

  static std::int64_t now() { return static_cast<std::int64_t>(SDL_GetTicks64()); }

  void traceLine(const char* what) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::fprintf(stderr, "tiberlund-trace %s %d %lld.%06ld\n", what, frames,
                 static_cast<long long>(ts.tv_sec), ts.tv_nsec / 1000);
  }

  void draw() {
    if (!painter || !form) return;
    if (fonts.takeAddedFlag()) painter->forgetText();
    if (tip.shown && (!hover || !hover->showing() || hover->hint().empty())) hideTip();
    canvas->present(*form, repaint);  // only what changed, unless the window lost it
    form->clearDirty();
    repaint = false;
    ++frames;
    if (trace) traceLine("frame");
  }

  void drawIfNeeded() {
    updateNote();
    if (form && (form->dirty() || repaint)) draw();
  }
  // A new note of the form shows from now for kNoteMs; one whose time is
  // over goes. Either is a redraw.
  void updateNote() {
    if (!form || !painter) return;
    const ui::Form::Note& n = form->note();
    if (n.serial != noteSerial) {
      noteSerial = n.serial;
      noteEnd = n.text.empty() ? -1 : now() + kNoteMs;
      painter->setNote(n.text);
      repaint = true;
    } else if (noteEnd >= 0 && now() >= noteEnd) {
      noteEnd = -1;
      painter->setNote({});
      repaint = true;
    }
  }
  // A wait (ms, -1: none) cut short where the note that shows ends.
  std::int64_t untilNoteEnds(std::int64_t t) const {
    if (noteEnd < 0) return t;
    const std::int64_t d = std::max<std::int64_t>(0, noteEnd - now());
    return t < 0 ? d : std::min(t, d);
  }

  void endDrag() {
    if (trace) traceLine("drag end");
    dragging = false;
    SDL_CaptureMouse(SDL_FALSE);
  }
  void globalMouse(int& x, int& y) {
    if (!x11PointerPosition(window, x, y)) SDL_GetGlobalMouseState(&x, &y);
  }
  void createWindow(ui::Form& f);
  // The window's shape: the region less the skin's lime pixels, which are
  // the see-through runs of its packed picture.
  std::vector<ShapeRect> shape() const {
    std::vector<ShapeRect> region;
    if (const assets::Asset* r = assets::find("region.txt")) region = parseRegion(r->bytes());
    std::optional<assets::PackedPicture> skin;
    int factor = 1;
    if (const ui::Control* drag = form->dragControl(); drag && drag->kind() == ui::Kind::Image)
      skin = packedPictureFor(static_cast<const ui::Image*>(drag)->picture(), scale, factor);
    return windowShape(*form, region, skin ? &*skin : nullptr, factor, scale);
  }
  void pickScale(int width, int height);
  std::int64_t timeout(std::int64_t timerWait);
  void handle(const SDL_Event& ev, const std::function<void()>& onFirstActivate, bool& activated);
  void afterBatch();
  // The mouse at a point of the window in device pixels.
  void mouseMoved(int x, int y);
  void pressed();
  void showTip(const std::string& text);
  void hideTip() {
    tip.shown = false;
    tipWindow.hide();  // the game window itself does not change
  }
};

void Platform::Impl::createWindow(ui::Form& f) {
  form = &f;
  window = SDL_CreateWindow(f.caption().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            f.width() * scale, f.height() * scale,
                            SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window) throw StartupError(std::string("cannot make the window: ") + SDL_GetError());
  // The X server's own button and pointer events: exact click positions, and the drag.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  // The 32-pixel icon, at a factor the smallest one of at least its size.
  std::string iconName = "icon/icon-32.png";
  if (scale > 1)
    for (int best = 0; const assets::Asset& a : assets::all()) {
      int size = 0;
      if (std::sscanf(a.name, "icon/icon-%d.png", &size) == 1 && size >= 32 * scale &&
          (best == 0 || size < best)) {
        best = size;
        iconName = a.name;
      }
    }
  if (!assets::find(iconName))
    for (const assets::Asset& a : assets::all())
      if (std::string_view(a.name).starts_with("icon/")) {
        iconName = a.name;
        break;
      }
  if (SDL_Surface* icon = loadPictureSurface(iconName)) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  canvas = std::make_unique<WindowCanvas>(window, fonts);
  painter = &canvas->painter();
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
  if (SDL_GetDisplayBounds(0, &screen) != 0) screen = {0, 0, 0, 0};
  scale =
      chooseScale(gdkScale, dpi.empty() ? nullptr : dpi.c_str(), screen.w, screen.h, width, height);
  fonts.setScale(scale);
  cursors.scale = scale;
  if (trace) std::fprintf(stderr, "tiberlund-trace scale %d\n", scale);
}

std::int64_t Platform::Impl::timeout(std::int64_t timerWait) {
  // After a tick with no handler since, another tick can change nothing:
  // sleep until the next event.
  std::int64_t t = (timerWait < 0 || form->quietSinceTick()) ? -1 : timerWait;
  if (tipDue >= 0) {
    std::int64_t d = std::max<std::int64_t>(0, tipDue - now());
    t = t < 0 ? d : std::min(t, d);
  }
  return untilNoteEnds(t);
}

void Platform::Impl::mouseMoved(int x, int y) {
  const ui::Control* c = form->hitTest(toWindow(x), toWindow(y));
  if (c && c->kind() == ui::Kind::Form) c = nullptr;
  cursors.hover(c);
  if (c != hover) {
    hover = c;
    tipSuppressed = false;
    hideTip();
    tipDue = -1;
  }
  if (!tip.shown && !tipSuppressed && hover && !hover->hint().empty()) {
    tip.x = x;
    tip.y = y;
    tipDue = now() + kTooltipDelayMs;  // the mouse must rest
  }
}

void Platform::Impl::showTip(const std::string& text) {
  // Where the pointer rests on the screen, and that screen.
  SDL_Point at{0, 0};
  if (!x11PointerPosition(window, at.x, at.y)) {
    SDL_GetWindowPosition(window, &at.x, &at.y);
    at.x += tip.x;
    at.y += tip.y;
  }
  SDL_Rect screen{0, 0, 0, 0};
  int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0) {
    SDL_GetWindowPosition(window, &screen.x, &screen.y);
    screen.w = form->width() * scale;
    screen.h = form->height() * scale;
  }
  tip.shown = true;
  tipWindow.show(window, text, at, screen);
  if (trace) {
    const SDL_Rect& b = tipWindow.box();
    std::fprintf(stderr, "tiberlund-trace tip at %d,%d size %dx%d\n", b.x, b.y, b.w, b.h);
  }
}

void Platform::Impl::pressed() {
  hideTip();
  tipSuppressed = true;
  tipDue = -1;
}

void Platform::Impl::handle(const SDL_Event& ev, const std::function<void()>& onFirstActivate,
                            bool& activated) {
  Uint32 id = SDL_GetWindowID(window);
  switch (ev.type) {
    case SDL_QUIT:
      form->close();
      break;
    case SDL_WINDOWEVENT:
      if (ev.window.windowID != id) break;
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          form->close();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          repaint = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED:  // the window keeps what it shows
          if (!activated) {
            activated = true;
            if (onFirstActivate) onFirstActivate();
          }
          break;
        case SDL_WINDOWEVENT_LEAVE:
          if (!dragging) {
            hideTip();
            tipDue = -1;
            hover = nullptr;
          }
          break;
        default:
          break;
      }
      break;
    case SDL_SYSWMEVENT: {
      tipWindow.handle(ev);
      canvas->handle(ev);  // what the window lost
      // While dragging: the X server's own pointer events, with screen
      // coordinates. (SDL drops a motion whose window coordinates did not
      // change, which is every motion that the window's move followed.)
      int bx = 0, by = 0, rx = 0, ry = 0;
      if (x11ButtonPosition(ev, window, bx, by, rx, ry)) {
        buttonX = bx;
        buttonY = by;
        buttonRootX = rx;
        buttonRootY = ry;
        haveButtonPosition = true;
      }
      if (imDeferred)
        if (std::optional<std::string> typed = im.text(ev); typed && imFocus)
          form->textInput(*typed);
      // Hover and tooltips follow the X server's motions too: SDL misses the
      // first motion after a right-button release.
      if (!dragging && x11MotionPosition(ev, window, bx, by)) {
        xMotions = true;
        mouseMoved(bx, by);
      }
      int gx = 0, gy = 0;
      bool leftDown = true;
      if (dragging && x11PointerEvent(ev, gx, gy, leftDown)) {
        const XEventKind kind = x11EventKind(ev);
        // A motion without the left button held means the release was missed:
        // the drag is over, and this motion is no part of it.
        if (!leftDown && kind == XEventKind::Motion) {
          if (trace) traceLine("drag ended by a motion without the button");
          endDrag();
          break;
        }
        xDragEvents = true;
        dragLastX = dragWinX + gx - dragMouseX;
        dragLastY = dragWinY + gy - dragMouseY;
        dragMoved = true;
        if (!leftDown) endDrag();
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.windowID != id) break;
      if (dragging) {
        if (xDragEvents) break;
        if (!(ev.motion.state & SDL_BUTTON_LMASK)) {
          endDrag();
          break;
        }
        int gx = 0, gy = 0;
        globalMouse(gx, gy);
        dragLastX = dragWinX + gx - dragMouseX;
        dragLastY = dragWinY + gy - dragMouseY;
        dragMoved = true;
      } else {
        if (!xMotions) mouseMoved(ev.motion.x, ev.motion.y);  // not on X11
      }
      break;
    case SDL_MOUSEBUTTONDOWN: {
      if (ev.button.windowID != id) break;
      int bx = 0, by = 0;  // device pixels
      buttonPosition(ev.button, bx, by);
      const int x = toWindow(bx), y = toWindow(by);
      if (trace) {
        const ui::Control* h = form->hitTest(x, y);
        std::fprintf(stderr, "tiberlund-trace press button %d at %d,%d on %s\n", ev.button.button,
                     x, y, h ? h->name().c_str() : "-");
        traceLine("press");
      }
      pressed();
      if (dragging) break;
      ui::MouseButton b = ev.button.button == SDL_BUTTON_LEFT    ? ui::MouseButton::Left
                          : ev.button.button == SDL_BUTTON_RIGHT ? ui::MouseButton::Right
                                                                 : ui::MouseButton::Middle;
      if (b == ui::MouseButton::Left && form->dragControl() &&
          form->hitTest(x, y) == form->dragControl()) {
        dragging = true;
        form->pointerPressed();  // the form hears of the press, which it does not get
        if (trace) traceLine("drag start");
        // Where the press was, not where the pointer is by now.
        if (haveButtonRoot) {
          // The press itself tells where the window is, also right after a
          // move that SDL has not heard of yet.
          dragMouseX = buttonRootX;
          dragMouseY = buttonRootY;
          dragWinX = buttonRootX - bx;
          dragWinY = buttonRootY - by;
        } else {
          globalMouse(dragMouseX, dragMouseY);
          SDL_GetWindowPosition(window, &dragWinX, &dragWinY);
        }
        dragLastX = dragWinX;
        dragLastY = dragWinY;
        dragMoved = false;
        xDragEvents = false;
        SDL_CaptureMouse(SDL_TRUE);
        break;
      }
      if (ev.button.button == SDL_BUTTON_LEFT || ev.button.button == SDL_BUTTON_RIGHT ||
          ev.button.button == SDL_BUTTON_MIDDLE)
        form->mouseDown(x, y, b);
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.windowID != id) break;
      int bx = 0, by = 0;
      buttonPosition(ev.button, bx, by);
      const int x = toWindow(bx), y = toWindow(by);
      if (trace) traceLine("release");
      if (dragging) {
        if (ev.button.button == SDL_BUTTON_LEFT) endDrag();
        break;
      }
      if (ev.button.button == SDL_BUTTON_LEFT)
        form->mouseUp(x, y, ui::MouseButton::Left);
      else if (ev.button.button == SDL_BUTTON_RIGHT)
        form->mouseUp(x, y, ui::MouseButton::Right);
      else if (ev.button.button == SDL_BUTTON_MIDDLE)
        form->mouseUp(x, y, ui::MouseButton::Middle);
      break;
    }
    case SDL_KEYDOWN: {
      if (ev.key.windowID != id) break;
      pressed();
      const SDL_Keysym& k = ev.key.keysym;
      bool ctrl = (k.mod & KMOD_CTRL) != 0;
      if (ctrl && k.sym == SDLK_v) {
        if (SDL_HasClipboardText()) {
          char* clip = SDL_GetClipboardText();
          if (clip) {
            form->textInput(clip);
            SDL_free(clip);
          }
        }
        break;
      }
      std::optional<ui::KeyPress> key = mapKey(ev.key);
      if (!key) break;
      // In an edit box a space arrives as text.
      if (key->key == ui::Key::Space && form->focused() &&
          form->focused()->kind() == ui::Kind::Edit)
        break;
      form->key(*key);
      break;
    }
    case SDL_TEXTINPUT:
      if (ev.text.windowID != id) break;
      form->textInput(ev.text.text);
      break;
    default:
      break;
  }
}

void Platform::Impl::afterBatch() {
  if (dragMoved) {  // also the last motion of a drag that just ended
    dragMoved = false;
    if (!moveX11Window(window, dragLastX, dragLastY))
      SDL_SetWindowPosition(window, dragLastX, dragLastY);
  }
  bool wantText =
      form->focused() && form->focused()->kind() == ui::Kind::Edit && form->focused()->showing();
  if (imDeferred) {
    if (wantText) im.open(window);
    im.settle();
    if (wantText != imFocus) im.focus(wantText);
    imFocus = wantText;
  }
  // SDL's text input serves when the game's own input method does not.
  bool wantSdlText = wantText && (!imDeferred || im.unavailable());
  if (wantSdlText != textInputOn) {
    textInputOn = wantSdlText;
    if (wantSdlText)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }
  if (tipDue >= 0 && now() >= tipDue) {
    tipDue = -1;
    if (hover && hover->showing() && !hover->hint().empty()) {
      showTip(hover->hint());
    }
  }
}

void ModalErrorBox::show(const std::string& title, const std::string& text) {
  Platform::Impl& p = impl_;
  if (p.quitRequested) return;  // the program is ending: no more boxes
  ModalHost host;
  host.quitRequested = [&p] {
    p.quitRequested = true;
    if (p.form) p.form->close();
  };
  if (p.window && p.form) {
    host.gameWindowId = SDL_GetWindowID(p.window);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(p.window, &x, &y);
    SDL_GetWindowSize(p.window, &w, &h);
    host.over = {x, y, w, h};
    if (p.dragging) p.endDrag();
    p.pressed();
    // Deep nesting (a timer that fails on every tick) stops the game's
    // timers inside the innermost boxes.
    bool runTimers = p.modalDepth < 4;
    host.idle = [&p, runTimers]() -> std::int64_t {
      std::int64_t wait =
          runTimers && !p.form->quietSinceTick() ? p.form->runTimers(Platform::Impl::now()) : -1;
      p.drawIfNeeded();
      return p.untilNoteEnds((wait < 0 || p.form->quietSinceTick()) ? -1 : wait);
    };
    host.gameEvent = [&p](const SDL_Event& ev) {
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) p.repaint = true;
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
  // Closing the only window (the box at start-up) is a close request too.
  if (SDL_HasEvent(SDL_QUIT)) host.quitRequested();
  if (p.form) p.repaint = true;
}

Platform::Platform() : Platform(0, 0) {}

Platform::Platform(int windowWidth, int windowHeight) : impl_(std::make_unique<Impl>()) {
  // The helper threads (fonts, pictures, the input method, the audio) take
  // little memory each: one malloc arena for all keeps what one frees
  // usable by the others instead of resident in an arena of its own.
  mallopt(M_ARENA_MAX, 1);
  impl_->trace = [] {
    const char* t = std::getenv("TIBERLUND_TRACE_FRAMES");
    return t && *t && *t != '0';
  }();
  if (impl_->trace) impl_->traceLine("phase:main");
  impl_->fonts.lookAhead();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A mouse-driven board game keeps no screen awake (and asking D-Bus to
  // inhibit the screen saver costs start-up time).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Before SDL's X11 driver starts: it chains its own handler to this one and
  // puts this one back when it ends, while it closes its connections.
  tolerateStaleX11Wakeups();
  {
    StartupEnvironment quickStart;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::string why = SDL_GetError();
      SDL_Quit();
      throw StartupError("cannot open the display: " +
                         (why.empty() ? std::string("no video device") : why));
    }
    impl_->imDeferred = quickStart.inputMethodDeferred();
  }
  // Without a display SDL falls back to its offscreen driver, where nobody
  // would see the game: that is no display, unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!wanted || !*wanted) &&
      (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
    SDL_Quit();
    throw StartupError("cannot open the display: no X11 or Wayland display (is DISPLAY set?)");
  }
  if (windowWidth > 0 && windowHeight > 0) impl_->pickScale(windowWidth, windowHeight);
  SDL_StopTextInput();
  if (TTF_Init() != 0) {
    std::string why = TTF_GetError();
    SDL_Quit();
    throw StartupError("cannot start the font renderer: " + why);
  }
  if (impl_->trace) impl_->traceLine("phase:sdl-ready");
  impl_->audio = std::make_unique<Audio>();  // starts after the first frame
  if (impl_->trace) impl_->traceLine("phase:audio-ready");
}

Platform::~Platform() {
  impl_->painter = nullptr;
  impl_->canvas.reset();
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  impl_->window = nullptr;
  impl_->audio.reset();  // the sound's last fade, once the window is gone
  impl_.reset();  // the fonts close before SDL_ttf stops
  TTF_Quit();
  SDL_Quit();
}

int Platform::scale() const { return impl_->scale; }

ui::Services Platform::services() {
  Impl& p = *impl_;
  return ui::Services{&p.audio->sound(), &p.audio->music(), &p.fonts,    &p.cursors, &p.opener,
                      &p.errors,         &p.fonts,          &p.longWork, &p.poster};
}

int Platform::run(ui::Form& form, const std::function<void()>& onFirstActivate) {
  Impl& p = *impl_;
  if (p.quitRequested) {  // while the start-up's error box showed: no window
    form.close();
    return 0;
  }
  if (p.trace) p.traceLine("phase:run");
  p.createWindow(form);
  if (p.trace) p.traceLine("phase:window");
  // Nothing to decode: the pictures are drawn from their packed runs, and the
  // shape comes from the skin's.
  applyX11Shape(p.window, p.shape());  // not an X11 window: no shape, quietly
  if (p.trace) p.traceLine("phase:shape");
  SDL_ShowWindow(p.window);
  if (p.trace) p.traceLine("phase:shown");
  p.draw();
  // The audio starts on its own thread, once the first frame is on the screen.
  p.audio->begin();
  bool activated = false;
  // With the trace on, every stretch of work of the loop of 2 ms or more is
  // told ("busy:<ms>"): the window answers nothing meanwhile.
  const double tickMs = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 busySince = SDL_GetPerformanceCounter();
  auto traceBusy = [&] {
    if (!p.trace) return;
    double ms = static_cast<double>(SDL_GetPerformanceCounter() - busySince) * tickMs;
    if (ms < 2) return;
    char what[32];
    std::snprintf(what, sizeof what, "busy:%.2f", ms);
    p.traceLine(what);
  };
  while (!form.closed()) {
    // What other threads posted (the solver's answers), between events.
    p.poster.run([&form](const char* what) { form.showError(what); });
    // A tick after a tick with no handler in between can change nothing.
    std::int64_t wait = form.quietSinceTick() ? -1 : form.runTimers(Impl::now());
    p.drawIfNeeded();
    if (form.closed()) break;
    std::int64_t t = p.timeout(wait);
    SDL_Event ev;
    traceBusy();
    int got = t < 0
                  ? SDL_WaitEvent(&ev)
                  : SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<std::int64_t>(t, INT_MAX)));
    busySince = SDL_GetPerformanceCounter();
    if (got) {
      do {
        p.handle(ev, onFirstActivate, activated);
      } while (!form.closed() && SDL_PollEvent(&ev));
    }
    p.afterBatch();
  }
  if (p.dragging) p.endDrag();
  p.hideTip();
  SDL_HideWindow(p.window);
  p.form = nullptr;
  return 0;
}

}  // namespace platform
