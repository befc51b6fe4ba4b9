#include "platform/loop/error_box.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/draw/painter.h"
#include "platform/draw/scale.h"
#include "platform/window/x11_window.h"

namespace platform {

namespace {

constexpr int kTextPx = 11;
constexpr int kTitleH = 18;
constexpr int kIcon = 32;
constexpr int kMargin = 12;
constexpr int kButtonW = 75, kButtonH = 23;
constexpr int kMaxTextW = 360;
constexpr SDL_Color kFace{212, 208, 200, 255};
constexpr SDL_Color kTitleBack{10, 36, 106, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};

std::size_t nextCodePoint(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

void span(SDL_Surface* s, SDL_Color c, int x1, int x2, int y) {
  if (x2 < x1) return;
  SDL_Rect row{x1, y, x2 - x1 + 1, 1};
  SDL_FillRect(s, &row, SDL_MapRGBA(s->format, c.r, c.g, c.b, 255));
}

// The icon at a factor, in device pixels from (x, y): drawn afresh at the
// factor's size, round at every size.
void drawIcon(SDL_Surface* r, int x, int y, int k) {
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

void runErrorBox(FontLibrary& fonts, const std::string& title, const std::string& text,
                 const ModalHost& host) {
  auto measure = [&](std::string_view s) { return fonts.textWidth("", kTextPx, false, s); };
  // A message can quote a line of the score file of any length: show its
  // start, in at most a screenful of lines.
  std::string shown(drawablePrefix(text));
  if (shown.size() < text.size()) shown += "\u2026";
  std::vector<std::string> lines = wrapText(shown, kMaxTextW, measure);
  constexpr std::size_t kMaxLines = 16;
  if (lines.size() > kMaxLines) {
    lines.resize(kMaxLines);
    lines.back() += "\u2026";
  }
  int textW = 0;
  for (const auto& l : lines) textW = std::max(textW, measure(l));
  int lineH = fonts.lineSkip("", kTextPx, false);
  int titleW = fonts.textWidth("", kTextPx, true, title);
  int bodyH = std::max(kIcon, static_cast<int>(lines.size()) * lineH);
  int w = std::max({kMargin + kIcon + kMargin + textW + kMargin * 2, titleW + 2 * kMargin,
                    kButtonW + 4 * kMargin, 220});
  int h = 2 + kTitleH + kMargin + bodyH + kMargin + kButtonH + kMargin + 2;

  // Laid out in window pixels, shown at the game window's factor.
  const int k = fonts.scale();
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (host.over.w > 0) {
    x = host.over.x + (host.over.w - w * k) / 2;
    y = host.over.y + (host.over.h - h * k) / 2;
  }
  SDL_Window* win = SDL_CreateWindow(title.c_str(), x, y, w * k, h * k,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                         SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
  if (!win) return;
  SDL_Surface* surface = SDL_GetWindowSurface(win);
  if (!surface) {
    SDL_DestroyWindow(win);
    return;
  }
  Uint32 boxId = SDL_GetWindowID(win);
  // A dialog over the game window, as window managers expect one.
  markX11Dialog(win, host.gameWindowId ? SDL_GetWindowFromID(host.gameWindowId) : nullptr);
  SDL_ShowWindow(win);
  SDL_RaiseWindow(win);

  SDL_Rect button{(w - kButtonW) / 2, h - 2 - kMargin - kButtonH, kButtonW, kButtonH};
  bool pressedOk = false, mouseOnOk = false;
  auto painter = std::make_unique<Painter>(surface, fonts);
  auto paint = [&] {
    Painter& p = *painter;
    p.clearClip();
    p.fill({0, 0, w, h}, kFace);
    p.raised({0, 0, w, h});
    p.fill({2, 2, w - 4, kTitleH}, kTitleBack);
    p.text("", kTextPx, true, title, 2 + 4, 2 + (kTitleH - lineH) / 2, kWhite);
    int top = 2 + kTitleH + kMargin;
    drawIcon(surface, kMargin * k, top * k, k);
    int ty = top + (bodyH - static_cast<int>(lines.size()) * lineH) / 2;
    for (const auto& l : lines) {
      p.text("", kTextPx, false, l, kMargin + kIcon + kMargin, ty, kBlack);
      ty += lineH;
    }
    bool down = pressedOk && mouseOnOk;
    p.frame(button, kBlack);  // the default button's frame
    SDL_Rect inner{button.x + 1, button.y + 1, button.w - 2, button.h - 2};
    p.fill(inner, kFace);
    if (down) {
      p.frame(inner, {128, 128, 128, 255});
    } else {
      p.raised(inner);
    }
    int ow = fonts.textWidth("", kTextPx, false, "OK");
    p.text("", kTextPx, false, "OK", button.x + (button.w - ow) / 2 + down,
           button.y + (button.h - lineH) / 2 + down, kBlack);
    // The focus ring of the OK button.
    for (int xx = inner.x + 3; xx < inner.x + inner.w - 3; xx += 2) {
      p.point(kBlack, xx, inner.y + 3);
      p.point(kBlack, xx, inner.y + inner.h - 4);
    }
    for (int yy = inner.y + 3; yy < inner.y + inner.h - 3; yy += 2) {
      p.point(kBlack, inner.x + 3, yy);
      p.point(kBlack, inner.x + inner.w - 4, yy);
    }
    SDL_UpdateWindowSurface(win);
  };
  auto inButton = [&](int mx, int my) {  // device pixels of the box
    mx = toWindowPixels(mx, k);
    my = toWindowPixels(my, k);
    return mx >= button.x && my >= button.y && mx < button.x + button.w && my < button.y + button.h;
  };

  bool open = true, needPaint = true, focusAsked = false;
  while (open) {
    std::int64_t wait = host.idle ? host.idle() : -1;
    if (needPaint) {
      paint();
      needPaint = false;
    }
    SDL_Event ev;
    int got = wait < 0
                  ? SDL_WaitEvent(&ev)
                  : SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<std::int64_t>(wait, 1000)));
    if (!got) continue;
    do {
      switch (ev.type) {
        case SDL_QUIT:
          if (host.quitRequested) host.quitRequested();
          open = false;
          break;
        case SDL_WINDOWEVENT:
          if (ev.window.windowID == boxId) {
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                ev.window.event == SDL_WINDOWEVENT_SHOWN)
              needPaint = true;
            if (!focusAsked && (ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                                ev.window.event == SDL_WINDOWEVENT_EXPOSED)) {
              focusAsked = true;
              SDL_SetWindowInputFocus(win);
            }
          } else if (host.gameEvent) {
            host.gameEvent(ev);
          }
          break;
        case SDL_KEYDOWN:
          if (ev.key.windowID == boxId || ev.key.windowID == 0) {
            SDL_Keycode k = ev.key.keysym.sym;
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE || k == SDLK_SPACE)
              open = false;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.windowID == boxId && ev.button.button == SDL_BUTTON_LEFT &&
              inButton(ev.button.x, ev.button.y)) {
            pressedOk = mouseOnOk = true;
            SDL_CaptureMouse(SDL_TRUE);
            needPaint = true;
          }
          break;
        case SDL_MOUSEMOTION:
          if (pressedOk && ev.motion.windowID == boxId) {
            bool on = inButton(ev.motion.x, ev.motion.y);
            if (on != mouseOnOk) needPaint = true;
            mouseOnOk = on;
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (pressedOk && ev.button.button == SDL_BUTTON_LEFT) {
            SDL_CaptureMouse(SDL_FALSE);
            pressedOk = false;
            needPaint = true;
            if (ev.button.windowID == boxId && inButton(ev.button.x, ev.button.y)) open = false;
          }
          break;
        default:
          break;  // everything else, and all input to the game window, is dropped
      }
    } while (open && SDL_PollEvent(&ev));
  }
  painter.reset();
  SDL_DestroyWindow(win);
}

}  // namespace platform
