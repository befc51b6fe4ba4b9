#include "platform/loop/error_box.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/draw/painter.h"
#include "platform/draw/scale.h"
#include "platform/window/wayland_driver.h"
#include "platform/window/wayland_frames.h"
#include "platform/window/wayland_window.h"
#include "platform/window/x11_window.h"
#include "ui/controls.h"

namespace platform {

namespace {

constexpr int kTextPx = 11;
constexpr int kTitleH = 18;
constexpr int kIcon = 32;
constexpr int kMargin = 12;
constexpr int kButtonW = 75, kButtonH = 23;
constexpr int kMaxTextW = 360;
constexpr std::size_t kMaxLines = 16;
constexpr ui::Color kFace{212, 208, 200};
constexpr ui::Color kTitleBack{10, 36, 106};
constexpr ui::Color kWhite{255, 255, 255};
constexpr ui::Color kBlack{0, 0, 0};
// The icon's picture, which the box's painter is given drawn at its factor.
constexpr const char* kIconPicture = "drawn/error-icon";

std::size_t nextCodePoint(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

void span(SDL_Renderer* r, SDL_Color c, int x1, int x2, int y) {
  if (x2 < x1) return;
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
  SDL_Rect row{x1, y, x2 - x1 + 1, 1};
  SDL_RenderFillRect(r, &row);
}

// The icon at a factor, in device pixels from (x, y): drawn afresh at the
// factor's size, round at every size.
void drawIcon(SDL_Renderer* r, int x, int y, int k) {
  // A red disc with a dark rim and a white X.
  constexpr SDL_Color kRim{128, 0, 0, 255}, kRed{224, 0, 0, 255}, kX{255, 255, 255, 255};
  const int size = kIcon * k;
  if (k == 1) {
    const double c = (kIcon - 1) / 2.0, rad = kIcon / 2.0 - 1;
    for (int row = 0; row < kIcon; ++row) {
      double dy = row - c;
      if (std::fabs(dy) > rad) continue;
      int half = static_cast<int>(std::sqrt(rad * rad - dy * dy) + 0.5);
      int a = static_cast<int>(c) - half + 1, b = static_cast<int>(c + 0.5) + half - 1;
      span(r, kRim, x + a - 1, x + b + 1, y + row);
      if (b > a) span(r, kRed, x + a, x + b, y + row);
    }
  } else {
    // Each row's run of pixel centres within the rim's and the disc's radius.
    const double c = size / 2.0, outer = size / 2.0, inner = outer - k;
    for (int row = 0; row < size; ++row) {
      const double dy = row + 0.5 - c;
      for (auto [radius, colour] : {std::pair{outer, kRim}, std::pair{inner, kRed}}) {
        if (std::fabs(dy) >= radius) continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        span(r, colour, x + static_cast<int>(std::ceil(c - half - 0.5)),
             x + static_cast<int>(std::floor(c + half - 0.5)), y + row);
      }
    }
  }
  // The X: two diagonals three pixels thick.
  const int in = 10 * k;
  for (int i = 0; i < size - 2 * in; ++i) {
    span(r, kX, x + in + i - k, x + in + i + 2 * k - 1, y + in + i);
    span(r, kX, x + size - 1 - in - i - k, x + size - 1 - in - i + 2 * k - 1, y + in + i);
  }
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, int maxWidth,
                                  const std::function<int(std::string_view)>& width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    std::string_view para =
        text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    // Greedy fill of one paragraph.
    std::string line;
    std::size_t i = 0;
    while (i < para.size()) {
      std::size_t wordEnd = para.find(' ', i);
      if (wordEnd == std::string_view::npos) wordEnd = para.size();
      std::string_view word = para.substr(i, wordEnd - i);
      std::string trial = line.empty() ? std::string(word) : line + " " + std::string(word);
      if (width(trial) <= maxWidth || (line.empty() && word.empty())) {
        line = std::move(trial);
      } else if (!line.empty() && width(word) <= maxWidth) {
        lines.push_back(line);
        line = std::string(word);
      } else {
        // The word alone is too wide: cut it where it overflows.
        if (!line.empty()) {
          lines.push_back(line);
          line.clear();
        }
        std::size_t p = 0;
        while (p < word.size()) {
          std::size_t q = nextCodePoint(word, p);
          while (q < word.size()) {
            std::size_t n = nextCodePoint(word, q);
            if (width(word.substr(p, n - p)) > maxWidth) break;
            q = n;
          }
          if (q >= word.size()) {
            line = std::string(word.substr(p));
            break;
          }
          lines.emplace_back(word.substr(p, q - p));
          p = q;
        }
      }
      i = wordEnd < para.size() ? wordEnd + 1 : wordEnd;
    }
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

namespace {

// The icon drawn for factor k, see-through around its disc.
SDL_Surface* iconSurface(int k) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, kIcon * k, kIcon * k, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(s)) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    drawIcon(r, 0, 0, k);
    SDL_DestroyRenderer(r);
  }
  return s;
}

// The lines the box shows of a message. A message can quote a line of the
// score file of any length: the box shows its start, in at most a screenful
// of lines.
std::vector<std::string> messageLines(FontLibrary& fonts, const std::string& text) {
  std::string shown(drawablePrefix(text));
  if (shown.size() < text.size()) shown += "\u2026";
  std::vector<std::string> lines = wrapText(
      shown, kMaxTextW, [&](std::string_view s) { return fonts.textWidth("", kTextPx, false, s); });
  if (lines.size() > kMaxLines) {
    lines.resize(kMaxLines);
    lines.back() += "\u2026";
  }
  return lines;
}

// A label of the box's text; its width follows the text, its height is the font's line.
void addLabel(ui::Form& form, ui::Control& parent, FontLibrary& fonts, std::string name,
              std::string caption, bool bold, int left, int top, ui::Color color) {
  const int height = fonts.lineHeight("", kTextPx, bold);
  auto& l = form.add<ui::Label>(&parent, std::move(name), left, top, 0, height);
  l.setFontSize(kTextPx);
  l.setBold(bold);
  l.setColor(color);
  l.setCaption(std::move(caption));
}

}  // namespace

std::unique_ptr<ui::Form> errorBoxForm(FontLibrary& fonts, const std::string& title,
                                       const std::string& text) {
  const std::vector<std::string> lines = messageLines(fonts, text);
  const int n = static_cast<int>(lines.size());
  int textW = 0;
  for (const auto& l : lines) textW = std::max(textW, fonts.textWidth("", kTextPx, false, l));
  const int lineH = fonts.lineSkip("", kTextPx, false);
  const int titleW = fonts.textWidth("", kTextPx, true, title);
  const int bodyH = std::max(kIcon, n * lineH);
  const int w = std::max({kMargin + kIcon + kMargin + textW + kMargin * 2, titleW + 2 * kMargin,
                          kButtonW + 4 * kMargin, 220});
  const int h = 2 + kTitleH + kMargin + bodyH + kMargin + kButtonH + kMargin + 2;

  auto form = std::make_unique<ui::Form>("ErrorBox", w, h);
  ui::Services services;
  services.text = &fonts;
  form->setServices(services);
  form->setCaption(title);
  form->setColor(kFace);
  auto& frame = form->add<ui::Panel>(nullptr, "frame", 0, 0, w, h);
  frame.setColor(kFace);
  frame.setRaised(true);
  auto& strip = form->add<ui::Panel>(&frame, "strip", 2, 2, w - 4, kTitleH);
  strip.setColor(kTitleBack);
  addLabel(*form, strip, fonts, "title", title, true, 4, (kTitleH - lineH) / 2, kWhite);

  const int top = 2 + kTitleH + kMargin;
  form->add<ui::Image>(&frame, "icon", kMargin, top, kIcon, kIcon).setPicture(kIconPicture);
  for (int i = 0, y = top + (bodyH - n * lineH) / 2; i < n; ++i, y += lineH)
    addLabel(*form, frame, fonts, "line" + std::to_string(i + 1),
             lines[static_cast<std::size_t>(i)], false, kMargin + kIcon + kMargin, y, kBlack);

  auto& ok = form->add<ui::Button>(&frame, "ok", (w - kButtonW) / 2, h - 2 - kMargin - kButtonH,
                                   kButtonW, kButtonH);
  ok.setCaption("OK");
  ok.setDefault(true);
  ui::Form* f = form.get();
  ok.onClick = [f] { f->close(); };
  form->onKey = [f](const ui::KeyPress& k) {
    if (k.key == ui::Key::Escape) f->close();
  };
  form->setFocus(&ok);
  return form;
}

namespace {

// The box's own window, centred over the game window (or the screen), and
// the painter that draws the form into it.
class BoxWindow {
 public:
  BoxWindow(FontLibrary& fonts, const ui::Form& form, const ModalHost& host) : form_(form) {
    // Laid out in window pixels, shown at the game window's factor.
    const int k = fonts.scale(), w = form.width() * k, h = form.height() * k;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (host.over.w > 0) {
      x = host.over.x + (host.over.w - w) / 2;
      y = host.over.y + (host.over.h - h) / 2;
    }
    // On Wayland a window of the form's own size, drawn at the factor, a
    // dialog of the game window (the compositor places it).
    const bool wayland = onWayland();
    const int size = wayland ? 1 : k;
    window_ = makeWindow(form.caption().c_str(), x, y, form.width() * size, form.height() * size,
                         SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                             SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
    SDL_Window* parent = host.gameWindowId ? SDL_GetWindowFromID(host.gameWindowId) : nullptr;
    if (window_ && wayland) frames_ = WaylandFrames::make(window_, k);
    SDL_Surface* surface = frames_ ? nullptr : window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surface && !frames_) return;
    // A dialog over the game window, as window managers expect one.
    markX11Dialog(window_, parent);
    if (frames_ && parent) SDL_SetWindowModalFor(window_, parent);
    painter_ = std::make_unique<Painter>(surface, fonts);
    SDL_Surface* icon = iconSurface(k);
    painter_->addPicture(kIconPicture, icon);
    SDL_FreeSurface(icon);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  }
  ~BoxWindow() {
    painter_.reset();
    frames_.reset();
    if (window_) SDL_DestroyWindow(window_);
  }
  BoxWindow(const BoxWindow&) = delete;
  BoxWindow& operator=(const BoxWindow&) = delete;

  bool open() const { return painter_ != nullptr; }
  SDL_Window* window() const { return window_; }
  Uint32 id() const { return SDL_GetWindowID(window_); }
  void paint() {
    if (frames_) {
      SDL_Surface* surface = frames_->begin();
      if (!surface) return;
      painter_->setTarget(surface);
      painter_->draw(form_);
      painter_->setTarget(nullptr);
      frames_->show({{0, 0, surface->w, surface->h}});
      return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    painter_->setTarget(surface);
    painter_->draw(form_);
    SDL_UpdateWindowSurface(window_);
  }

 private:
  const ui::Form& form_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WaylandFrames> frames_;  // on Wayland
  std::unique_ptr<Painter> painter_;
};

// Hands the box's events to its form; every event for the game window that
// is input is dropped.
class BoxEvents {
 public:
  BoxEvents(ui::Form& form, BoxWindow& box, const ModalHost& host, int scale)
      : form_(form), box_(box), host_(host), id_(box.id()), scale_(scale) {}
  bool needPaint = true;

  void handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        if (host_.quitRequested) host_.quitRequested();
        form_.close();
        break;
      case SDL_WINDOWEVENT:
        window(ev);
        break;
      case SDL_KEYDOWN:
        if (ev.key.windowID == id_ || ev.key.windowID == 0) key(ev.key.keysym.sym);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.windowID == id_ && ev.button.button == SDL_BUTTON_LEFT) {
          form_.mouseDown(toWindowPixels(ev.button.x, scale_), toWindowPixels(ev.button.y, scale_));
          captured_ = form_.pushed() != nullptr;
          if (captured_) SDL_CaptureMouse(SDL_TRUE);
        }
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.windowID == id_)
          form_.mouseMove(toWindowPixels(ev.motion.x, scale_), toWindowPixels(ev.motion.y, scale_));
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) release(ev.button);
        break;
      default:
        break;  // everything else, and all input to the game window, is dropped
    }
  }

 private:
  void window(const SDL_Event& ev) {
    const SDL_WindowEvent& w = ev.window;
    if (w.windowID != id_) {
      if (host_.gameEvent) host_.gameEvent(ev);
      return;
    }
    if (w.event == SDL_WINDOWEVENT_CLOSE) form_.close();
    if (w.event != SDL_WINDOWEVENT_EXPOSED && w.event != SDL_WINDOWEVENT_SHOWN) return;
    needPaint = true;
    if (!focusAsked_) {
      focusAsked_ = true;
      SDL_SetWindowInputFocus(box_.window());
    }
  }
  void key(SDL_Keycode sym) {
    if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)
      form_.key(ui::Key::Enter);
    else if (sym == SDLK_ESCAPE)
      form_.key(ui::Key::Escape);
    else if (sym == SDLK_SPACE)
      form_.key(ui::Key::Space);
  }
  // A release over OK of the press on it clicks it; one in another window
  // only lets it go.
  void release(const SDL_MouseButtonEvent& b) {
    if (captured_) SDL_CaptureMouse(SDL_FALSE);
    captured_ = false;
    if (b.windowID == id_)
      form_.mouseUp(toWindowPixels(b.x, scale_), toWindowPixels(b.y, scale_));
    else
      form_.mouseUp(-1, -1);
  }

  ui::Form& form_;
  BoxWindow& box_;
  const ModalHost& host_;
  Uint32 id_;
  int scale_;
  bool captured_ = false, focusAsked_ = false;
};

// The next event, waiting at most `wait` ms (-1: until one comes).
bool nextEvent(SDL_Event& ev, std::int64_t wait) {
  if (wait < 0) return SDL_WaitEvent(&ev) != 0;
  return SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<std::int64_t>(wait, 1000))) != 0;
}

}  // namespace

void runErrorBox(FontLibrary& fonts, const std::string& title, const std::string& text,
                 const ModalHost& host) {
  std::unique_ptr<ui::Form> form = errorBoxForm(fonts, title, text);
  BoxWindow box(fonts, *form, host);
  if (!box.open()) return;
  BoxEvents events(*form, box, host, fonts.scale());
  while (!form->closed()) {
    std::int64_t wait = host.idle ? host.idle() : -1;
    if (events.needPaint || form->dirty()) {
      box.paint();
      form->clearDirty();
      events.needPaint = false;
    }
    SDL_Event ev;
    if (!nextEvent(ev, wait)) continue;
    do {
      events.handle(ev);
    } while (!form->closed() && SDL_PollEvent(&ev));
  }
}

}  // namespace platform
