#pragma once
// What a control's pixels depend on: one description for each kind of
// control. The painter draws a control from its box and its description
// alone, and its change marks are the box and the description written out
// member by member (writeLook), so whatever the drawing reads is something a
// change is seen in.
//
// To let the drawing read one more property: add a member to the kind's
// description below and fill it in from the control in describe(). The
// marks take it from there; the test of the painter's changes then asks for
// a case that changes it alone.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ui/controls.h"
#include "ui/form.h"

namespace platform::look {

struct Image {
  std::string_view picture;
  int pictureLeft = 0;
  int pictureTop = 0;
};
struct Label {
  std::string_view fontName;
  int fontSize = 0;
  bool bold = false;
  ui::Color color{};
  ui::Align alignment = ui::Align::Left;
  std::string_view caption;  // the part of it that is drawn
};
struct Panel {
  ui::Color color{};
  bool raised = false;
};
struct List {
  int itemHeight = 0;
  std::span<const std::string> lines;
};
struct Edit {
  std::string_view text;
  std::size_t caret = 0;
  std::size_t anchor = 0;
  bool focused = false;
};
struct Check {
  bool checked = false;
  bool focused = false;
};
struct Button {
  std::string_view caption;  // the part of it that is drawn
  bool isDefault = false;
  bool focused = false;
  bool pushed = false;
};
struct Nothing {};  // the form itself: its colour is the ground's mark

// The descriptions of the controls of `form` (for the focus and the button
// pushed in; nullptr: neither).
Image describe(const ui::Image& c);
Label describe(const ui::Label& c);
Panel describe(const ui::Panel& c);
List describe(const ui::ListBox& c);
Edit describe(const ui::EditBox& c, const ui::Form* form);
Check describe(const ui::CheckBox& c, const ui::Form* form);
Button describe(const ui::Button& c, const ui::Form* form);

// Calls f with the description of c, whatever its kind.
template <typename F>
decltype(auto) withLook(const ui::Control& c, const ui::Form* form, F&& f) {
  switch (c.kind()) {
    case ui::Kind::Image:
      return f(describe(static_cast<const ui::Image&>(c)));
    case ui::Kind::Label:
      return f(describe(static_cast<const ui::Label&>(c)));
    case ui::Kind::Panel:
      return f(describe(static_cast<const ui::Panel&>(c)));
    case ui::Kind::ListBox:
      return f(describe(static_cast<const ui::ListBox&>(c)));
    case ui::Kind::Edit:
      return f(describe(static_cast<const ui::EditBox&>(c), form));
    case ui::Kind::Check:
      return f(describe(static_cast<const ui::CheckBox&>(c), form));
    case ui::Kind::Button:
      return f(describe(static_cast<const ui::Button&>(c), form));
    case ui::Kind::Form:
      break;
  }
  return f(Nothing{});
}

// How many members a description has, counted from how many values it can
// be built from.
namespace detail {
struct AnyValue {
  template <typename T>
  operator T() const;  // never defined: only asked whether it converts
};
template <typename T, typename... Values>
constexpr std::size_t countMembers() {
  if constexpr (requires { T{Values{}..., AnyValue{}}; })
    return countMembers<T, Values..., AnyValue>();
  else
    return sizeof...(Values);
}
}  // namespace detail
template <typename T>
constexpr std::size_t members() {
  return detail::countMembers<T>();
}

// Calls f with each member of a description, in order.
template <typename T, typename F>
void forEachMember(const T& d, F&& f) {
  constexpr std::size_t n = members<T>();
  static_assert(n <= 6, "a description of more than six members: add a case here");
  if constexpr (n == 0) {
  } else if constexpr (n == 1) {
    const auto& [a] = d;
    f(a);
  } else if constexpr (n == 2) {
    const auto& [a, b] = d;
    f(a), f(b);
  } else if constexpr (n == 3) {
    const auto& [a, b, c] = d;
    f(a), f(b), f(c);
  } else if constexpr (n == 4) {
    const auto& [a, b, c, e] = d;
    f(a), f(b), f(c), f(e);
  } else if constexpr (n == 5) {
    const auto& [a, b, c, e, g] = d;
    f(a), f(b), f(c), f(e), f(g);
  } else {
    const auto& [a, b, c, e, g, h] = d;
    f(a), f(b), f(c), f(e), f(g), f(h);
  }
}

// The number of members of the description of a kind of control.
std::size_t membersOf(ui::Kind kind);

// Writes a value of a mark.
void put(std::string& out, int v);
void put(std::string& out, std::string_view v);
void put(std::string& out, ui::Color c);

// Appends the kind, the box (window pixels) and every member of the description of c to
// `out`: the mark that changes whenever something its drawing reads does.
void writeLook(std::string& out, const ui::Control& c, const ui::Form* form);

}  // namespace platform::look
