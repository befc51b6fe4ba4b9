#pragma once
// The modal error box: a form of its own, with a title strip, a red error
// icon, the message wrapped to lines and an OK button, shown in a small
// window of its own.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/fonts.h"
#include "ui/form.h"

namespace platform {

// Breaks text into lines no wider than maxWidth (as `width` measures them):
// at spaces where it can, inside a word that is wider than a line by itself,
// and always at line feeds. Never returns an empty list.
std::vector<std::string> wrapText(std::string_view text, int maxWidth,
                                  const std::function<int(std::string_view)>& width);

// The box's form, in window pixels, for the text as `fonts` measure it at
// their factor: the raised panel "frame" holding the title strip "strip"
// with the bold label "title", the image "icon", the message's lines as the
// labels "line1", "line2", ... (at most 16 of them, a text longer than that
// ends in an ellipsis) and the focused default button "ok". A click on OK,
// Enter, Space on OK or Escape closes the form. The form measures text with
// `fonts`, which must outlive it.
std::unique_ptr<ui::Form> errorBoxForm(FontLibrary& fonts, const std::string& title,
                                       const std::string& text);

// What the box needs from the game window while it is open.
struct ModalHost {
  // The game window, or 0 before it exists.
  std::uint32_t gameWindowId = 0;
  // Where to centre the box: the game window's frame (w = 0: the screen).
  SDL_Rect over{0, 0, 0, 0};
  // Runs the game's due timers and redraws it if needed; returns the ms
  // until the game next needs a turn (-1: only on an event).
  std::function<std::int64_t()> idle;
  // An event for the game window that is not input (exposure, focus, ...).
  std::function<void(const SDL_Event&)> gameEvent;
  // A close request for the whole program arrived.
  std::function<void()> quitRequested;
};

// Shows the box and returns when it is closed by OK, Enter or Escape (or by
// the window's close request). Input aimed at the game window is dropped.
void runErrorBox(FontLibrary& fonts, const std::string& title, const std::string& text,
                 const ModalHost& host);

}  // namespace platform
