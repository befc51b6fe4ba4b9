// Fuzzes the text that reaches the edit boxes through the platform: the
// clipboard and the primary selection read back through SDL (the game's
// SdlClipboard, on SDL's dummy video driver, which keeps them itself), SDL's
// text-input events (a full buffer of any bytes, with or without its NUL)
// and the input method's looked-up bytes. Every piece goes the way the
// game's loop sends it, and after every step each box holds valid UTF-8
// without control characters, within its length, with the caret and anchor
// on character boundaries; a text-input event never gives more than its
// buffer, and a paste puts in no more than the selection held.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "edit_box_checks.h"
#include "null_services.h"
#include "platform/window/clipboard.h"
#include "platform/window/typed_text.h"
#include "ui/controls.h"
#include "ui/form.h"

using namespace fuzz_checks;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::RecordingServices services;
  platform::SdlClipboard clipboard;
  ui::Services wired = services.services();
  wired.clipboard = &clipboard;
  ui::Form form("Form1", 306, 95);
  form.setServices(wired);
  ui::EditBox* boxes[] = {&form.add<ui::EditBox>(nullptr, "name", 96, 3, 110, 21),
                          &form.add<ui::EditBox>(nullptr, "mail", 96, 21, 110, 21)};
  boxes[1]->maxLength = 40;
  form.setFocus(boxes[0]);

  Script s{data, size};
  while (!s.done()) {
    const std::size_t lengths[2] = {codePoints(boxes[0]->text()), codePoints(boxes[1]->text())};
    switch (s.byte() % 5) {
      case 0: {  // an SDL text-input event: the buffer full of any bytes
        SDL_TextInputEvent event{};
        event.type = SDL_TEXTINPUT;
        const std::string_view bytes = s.piece(sizeof event.text);
        std::memcpy(event.text, bytes.data(), bytes.size());
        const std::string text = platform::textInputText(event);
        check(text.size() <= sizeof event.text && text.find('\0') == std::string::npos);
        form.textInput(text);
        break;
      }
      case 1: {  // the input method's bytes for one key press
        const std::string_view bytes = s.piece(63);
        const auto n = static_cast<int>(bytes.size());
        if (const auto text = platform::lookedUpText(bytes.data(), n)) {
          check(text->size() == bytes.size());
          form.textInput(*text);
        }
        break;
      }
      case 2: {  // Ctrl+V with any text in the clipboard
        const std::string put(s.piece(255));
        SDL_SetClipboardText(put.c_str());
        const std::string got = clipboard.text(ui::Clipboard::Which::Clipboard);
        check(got.size() <= put.size());
        form.key(ui::KeyPress{ui::Key::Letter, 'v', false, true});
        break;
      }
      case 3: {  // the middle button with any text as the primary selection
        const std::string put(s.piece(255));
        SDL_SetPrimarySelectionText(put.c_str());
        ui::EditBox* e = boxes[s.byte() % 2];
        const int x = e->windowLeft() + s.byte() % (e->width() + 1);
        form.mouseDown(x, e->windowTop() + 10, ui::MouseButton::Middle);
        form.mouseUp(x, e->windowTop() + 10, ui::MouseButton::Middle);
        break;
      }
      default: {  // Ctrl+C or Ctrl+X of a selection, read back through SDL
        form.key(ui::Key::SelectAll, false);
        ui::EditBox* e = boxes[0]->text().empty() ? boxes[1] : boxes[0];
        form.setFocus(e);
        form.key(ui::Key::SelectAll, false);
        const std::string before = e->text();
        const char letter = (s.byte() & 1) != 0 ? 'x' : 'c';
        form.key(ui::KeyPress{ui::Key::Letter, letter, false, true});
        if (!before.empty()) check(clipboard.text(ui::Clipboard::Which::Clipboard) == before);
        break;
      }
    }
    for (int i = 0; i < 2; ++i) checkBox(*boxes[i], lengths[i]);
  }
  return 0;
}
