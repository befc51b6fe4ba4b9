// Fuzzes the edit boxes with what a player types and pastes: the bytes are a
// script of text input (short typed pieces and long pastes, any bytes at
// all), editing keys with and without Shift, clicks and drags that place the
// caret, focus moves, a box hidden under the caret, the clipboard's keys
// and the middle button's paste of the primary selection. After every step each
// box holds valid UTF-8 without control characters, within its length,
// with the caret and the selection's anchor on character boundaries inside
// the text; a printable character typed with room left goes in at the caret,
// a Backspace without a selection takes exactly the character before it, and
// a cut takes the selection out of the text into the clipboard.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "edit_box_checks.h"
#include "null_services.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace {

using namespace fuzz_checks;

constexpr ui::Key kKeys[] = {ui::Key::Left,      ui::Key::Right,  ui::Key::Home,     ui::Key::End,
                             ui::Key::Backspace, ui::Key::Delete, ui::Key::Tab,      ui::Key::Enter,
                             ui::Key::Escape,    ui::Key::Space,  ui::Key::SelectAll};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::RecordingServices services;
  ui::Form form("Form1", 306, 95);
  form.setServices(services.services());
  ui::EditBox* boxes[] = {&form.add<ui::EditBox>(nullptr, "name", 96, 3, 110, 21),
                          &form.add<ui::EditBox>(nullptr, "mail", 96, 21, 110, 21)};
  boxes[0]->setText("p\u0159ezd\u00edvka");
  boxes[1]->setText("v\u00e1\u0161 e-mail");
  boxes[1]->maxLength = 40;
  form.setFocus(boxes[0]);

  Script s{data, size};
  while (!s.done()) {
    ui::EditBox* focused = nullptr;
    for (ui::EditBox* e : boxes)
      if (form.focused() == e) focused = e;
    const std::string before = focused ? focused->text() : std::string();
    const std::size_t caret = focused ? focused->caret() : 0;
    const bool selection = focused && focused->hasSelection();
    std::size_t lengths[2] = {codePoints(boxes[0]->text()), codePoints(boxes[1]->text())};
    const std::uint8_t op = s.byte();
    switch (op % 10) {
      case 0: {  // typed: a few bytes at a time
        const std::string_view typed = s.piece(8);
        form.textInput(typed);
        const bool printable = typed.size() == 1 && typed[0] >= 0x20 && typed[0] < 0x7F;
        if (focused && focused->showing() && printable && !selection &&
            codePoints(before) < focused->maxLength)
          check(focused->text() ==
                before.substr(0, caret) + std::string(typed) + before.substr(caret));
        break;
      }
      case 1:  // pasted
        form.textInput(s.piece(255));
        break;
      case 2: {
        const std::uint8_t k = s.byte();
        const ui::Key key = kKeys[k % std::size(kKeys)];
        form.key(key, (k & 0x80) != 0);
        if (focused && focused->showing() && key == ui::Key::Backspace && !selection && caret > 0) {
          std::size_t from = caret - 1;
          while (from > 0 && !boundary(before, from)) --from;
          check(focused->text() == before.substr(0, from) + before.substr(caret));
          check(focused->caret() == from);
        }
        break;
      }
      case 3: {  // a click in one of the boxes, also left and right of its text
        ui::EditBox* e = boxes[s.byte() % 2];
        const int x = e->windowLeft() + s.byte() % (e->width() + 1);
        form.click(x, e->windowTop() + 10);
        break;
      }
      case 4: {  // pressed in a box, released elsewhere
        ui::EditBox* e = boxes[s.byte() % 2];
        form.mouseDown(e->windowLeft() + 5, e->windowTop() + 10);
        form.mouseUp(s.byte(), s.byte() % 96);
        break;
      }
      case 5:  // the second box hidden or shown, also under the caret
        boxes[1]->setVisible(!boxes[1]->visible());
        break;
      case 6:  // text set by the game
        boxes[s.byte() % 2]->setText(std::string(s.piece(64)));
        lengths[0] = lengths[1] = SIZE_MAX;
        break;
      case 7:
        form.focusNext((op & 0x80) != 0);
        break;
      case 8: {  // Ctrl+C, Ctrl+X or Ctrl+V, with any text in the clipboard
        services.clipboard.clipboard = std::string(s.piece(64));
        const char letter = "cxv"[s.byte() % 3];
        const std::size_t from = focused ? std::min(caret, focused->anchor()) : 0;
        const std::size_t to = focused ? std::max(caret, focused->anchor()) : 0;
        form.key(ui::KeyPress{ui::Key::Letter, letter, false, true});
        if (focused && focused->showing() && selection && letter != 'v') {
          check(services.clipboard.clipboard == before.substr(from, to - from));
          if (letter == 'x') check(focused->text() == before.substr(0, from) + before.substr(to));
        }
        break;
      }
      default: {  // the middle button on a box, with any text as the primary selection
        services.clipboard.primary = std::string(s.piece(255));
        ui::EditBox* e = boxes[s.byte() % 2];
        const int x = e->windowLeft() + s.byte() % (e->width() + 1);
        form.mouseDown(x, e->windowTop() + 10, ui::MouseButton::Middle);
        form.mouseUp(x, e->windowTop() + 10, ui::MouseButton::Middle);
        break;
      }
    }
    for (int i = 0; i < 2; ++i) checkBox(*boxes[i], lengths[i]);
  }
  return 0;
}
