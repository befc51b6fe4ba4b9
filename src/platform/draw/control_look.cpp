/*
 * Turns a control into a description of its drawing and writes that as a byte string, which
 * differs when a drawn value does. writeLook puts the kind and the box first, then passes the
 * description's members to the putMember overload for their type, which ends in one of the put
 * functions. Fields are kept apart by a comma, a length or a fixed width.
 */
#include "platform/draw/control_look.h"

#include "platform/draw/fonts.h"

namespace platform::look {

namespace {

bool focusedIn(const ui::Form* form, const ui::Control& c) { return form && form->focused() == &c; }

// The members of the descriptions, written.
void putMember(std::string& out, int v) { put(out, v); }
void putMember(std::string& out, bool v) { put(out, v ? 1 : 0); }
// Goes through the text overload, so it carries a length too: 12 becomes "2,12".
void putMember(std::string& out, std::size_t v) { put(out, std::to_string(v)); }
void putMember(std::string& out, std::string_view v) { put(out, v); }
void putMember(std::string& out, ui::Color c) { put(out, c); }
void putMember(std::string& out, ui::Align a) { put(out, static_cast<int>(a)); }
// The count comes first, so lines cannot run into what follows: "ab" and "c" give "2,2,ab1,c".
void putMember(std::string& out, std::span<const std::string> lines) {
  put(out, static_cast<int>(lines.size()));
  for (const std::string& line : lines) put(out, line);
}

}  // namespace

// The comma keeps 1, 23 apart from 12, 3.
void put(std::string& out, int v) {
  out += std::to_string(v);
  out += ',';
}

// The length in front lets the text hold commas or digits without being taken for other fields.
void put(std::string& out, std::string_view v) {
  put(out, static_cast<int>(v.size()));
  out += v;
}

void put(std::string& out, ui::Color c) {
  out += static_cast<char>(c.r);
  out += static_cast<char>(c.g);
  out += static_cast<char>(c.b);
}

Image describe(const ui::Image& c) { return {c.picture(), c.pictureLeft(), c.pictureTop()}; }

// Only the drawable part of the caption counts, so a change beyond it leaves the mark as it was.
Label describe(const ui::Label& c) {
  return {c.fontName(), c.fontSize(),  c.bold(),
          c.color(),    c.alignment(), drawablePrefix(c.caption())};
}

Panel describe(const ui::Panel& c) { return {c.color(), c.raised()}; }

List describe(const ui::ListBox& c) { return {c.itemHeight, c.lines}; }

Edit describe(const ui::EditBox& c, const ui::Form* form) {
  return {c.text(), c.caret(), c.anchor(), focusedIn(form, c)};
}

Check describe(const ui::CheckBox& c, const ui::Form* form) {
  return {c.checked(), focusedIn(form, c)};
}

Button describe(const ui::Button& c, const ui::Form* form) {
  return {drawablePrefix(c.caption()), c.isDefault(), focusedIn(form, c),
          form && form->pushed() == &c};
}

std::size_t membersOf(ui::Kind kind) {
  switch (kind) {
    case ui::Kind::Image:
      return members<Image>();
    case ui::Kind::Label:
      return members<Label>();
    case ui::Kind::Panel:
      return members<Panel>();
    case ui::Kind::ListBox:
      return members<List>();
    case ui::Kind::Edit:
      return members<Edit>();
    case ui::Kind::Check:
      return members<Check>();
    case ui::Kind::Button:
      return members<Button>();
    // Agrees with withLook, which gives a form the memberless Nothing.
    case ui::Kind::Form:
      break;
  }
  return 0;
}

void writeLook(std::string& out, const ui::Control& c, const ui::Form* form) {
  out += static_cast<char>('0' + static_cast<int>(c.kind()));
  put(out, c.windowLeft());
  put(out, c.windowTop());
  put(out, c.width());
  put(out, c.height());
  // For a focused, unchecked check box this appends "0,1," after the box.
  withLook(c, form, [&](const auto& d) {
    forEachMember(d, [&](const auto& member) { putMember(out, member); });
  });
}

}  // namespace platform::look
