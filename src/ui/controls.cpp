/*
 * Implements the controls' shared geometry, visibility and repaint requests, and the text, caret
 * and clipboard logic of the edit box. Position, size and visibility setters ignore an unchanged
 * value and report the rest through changed(), which reaches the form's markDirty(). Edit box
 * input arrives as keys, typed text or mouse presses and works on one shared pair of offsets,
 * caret_ and anchor_. A press must be recorded by pressed() before the box takes the focus,
 * because released() relies on that record.
 */
#include "ui/controls.h"

#include <algorithm>

#include "ui/form.h"
#include "ui/utf8.h"

namespace ui {

Control::Control(Form* form, Kind kind, std::string name, Control* parent)
    : form_(form), kind_(kind), name_(std::move(name)), parent_(parent) {}

std::vector<Control*> Control::stacked() const {
  std::vector<Control*> out;
  out.reserve(children_.size());
  for (Control* c : children_)
    if (!c->windowed()) out.push_back(c);
  for (Control* c : children_)
    if (c->windowed()) out.push_back(c);
  return out;
}

void Control::changed() {
  // A control that is hidden, itself or through a parent, asks for no repaint.
  if (form_ && showing()) form_->markDirty();
}

void Control::setLeft(int v) {
  if (v == left_) return;
  changed();
  left_ = v;
  changed();
}

void Control::setTop(int v) {
  if (v == top_) return;
  changed();
  top_ = v;
  changed();
}

void Control::setSize(int w, int h) {
  if (w == width_ && h == height_) return;
  changed();
  width_ = w;
  height_ = h;
  changed();
}

int Control::windowLeft() const {
  int x = 0;
  // The walk stops at the form without adding its own position, because window coordinates start
  // at the form's corner. A label at 10 in a panel at 100 gives 110.
  for (const Control* c = this; c && c->kind_ != Kind::Form; c = c->parent_) x += c->left_;
  return x;
}

int Control::windowTop() const {
  int y = 0;
  for (const Control* c = this; c && c->kind_ != Kind::Form; c = c->parent_) y += c->top_;
  return y;
}

void Control::setVisible(bool v) {
  if (v == visible_) return;
  // changed() reports only while the control shows, so hiding must report before the flag drops
  // and showing after it is set.
  if (!v) changed();
  visible_ = v;
  if (v) changed();
  if (!v && form_) form_->forget(this);
}

bool Control::showing() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

bool Control::windowed() const {
  return kind_ == Kind::Panel || kind_ == Kind::ListBox || kind_ == Kind::Edit ||
         kind_ == Kind::Check || kind_ == Kind::Button;
}

void Image::setPicture(std::string p) {
  if (p == picture_) return;
  picture_ = std::move(p);
  changed();
}

void Label::setCaption(std::string c) {
  if (c == caption_) return;
  caption_ = std::move(c);
  relayout();
  // Text of the same width makes relayout() return early, so the repaint has to be asked for here
  // as well.
  changed();
}

void Label::setFontName(std::string f) {
  if (f == fontName_) return;
  fontName_ = std::move(f);
  relayout();
  changed();
}

void Label::relayout() {
  int w = form().textWidth(fontName_, fontSize_, bold_, caption_);
  if (w == width()) return;
  if (align_ == Align::Right) {
    // The right edge is taken before setSize() changes the width. With left 100 and width 50 it is
    // 150, so a new width of 80 moves left to 70.
    int right = left() + width();
    setSize(w, height());
    setLeft(right - w);
  } else {
    setSize(w, height());
  }
}

void EditBox::setText(std::string t) {
  text_ = utf8::sanitize(t);
  caret_ = anchor_ = text_.size();
  edited_ = false;
  changed();
}

std::string EditBox::selectedText() const {
  std::size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  return text_.substr(a, b - a);
}

// An offset past the end is clamped, and one inside a multi-byte character moves back to its first
// byte: 1 in the two-byte "é" becomes 0. Without extend the anchor follows and the selection
// collapses.
void EditBox::setCaret(std::size_t pos, bool extend) {
  pos = std::min(pos, text_.size());
  // Snap to a code point boundary.
  while (pos > 0 && pos < text_.size() && (static_cast<unsigned char>(text_[pos]) & 0xC0) == 0x80)
    --pos;
  caret_ = pos;
  if (!extend) anchor_ = pos;
  changed();
}

void EditBox::selectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  changed();
}

// Leaves edited_ alone when nothing is selected and does not ask for a repaint; callers do that
// once their edit is complete.
void EditBox::eraseSelection() {
  std::size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  if (b > a) edited_ = true;
  text_.erase(a, b - a);
  caret_ = anchor_ = a;
}

void EditBox::insert(std::string_view raw) {
  std::string t = utf8::sanitize(raw);
  eraseSelection();
  // setText() does not apply maxLength, so the text may already exceed it; the comparison keeps
  // the unsigned subtraction from wrapping to a huge room.
  std::size_t room = maxLength > utf8::length(text_) ? maxLength - utf8::length(text_) : 0;
  std::size_t cut = 0;
  for (std::size_t n = 0; cut < t.size() && n < room; ++n) cut = utf8::next(t, cut);
  t.resize(cut);
  if (!t.empty()) edited_ = true;
  text_.insert(caret_, t);
  caret_ = anchor_ = caret_ + t.size();
  changed();
}

bool EditBox::key(Key k, bool shift) {
  switch (k) {
    case Key::Left:
      if (hasSelection() && !shift)
        setCaret(std::min(caret_, anchor_));
      else
        setCaret(utf8::previous(text_, caret_), shift);
      return true;
    case Key::Right:
      if (hasSelection() && !shift)
        setCaret(std::max(caret_, anchor_));
      else
        setCaret(utf8::next(text_, caret_), shift);
      return true;
    case Key::Home:
      setCaret(0, shift);
      return true;
    case Key::End:
      setCaret(text_.size(), shift);
      return true;
    case Key::Backspace:
      if (!hasSelection()) anchor_ = utf8::previous(text_, caret_);
      eraseSelection();
      changed();
      return true;
    case Key::Delete:
      if (!hasSelection()) anchor_ = utf8::next(text_, caret_);
      eraseSelection();
      changed();
      return true;
    case Key::SelectAll:
      selectAll();
      return true;
    case Key::Space:
      insert(" ");
      return true;
    default:
      return false;
  }
}

bool EditBox::key(const KeyPress& k) {
  Clipboard* clipboard = form().services().clipboard;
  if (k.key == Key::Letter && k.ctrl && !k.alt) {
    switch (k.letter) {
      case 'c':
      case 'x':
        if (clipboard && hasSelection()) {
          clipboard->setText(Clipboard::Which::Clipboard, selectedText());
          if (k.letter == 'x') {
            eraseSelection();
            changed();
          }
        }
        return true;
      case 'v':
        if (clipboard) paste(clipboard->text(Clipboard::Which::Clipboard));
        return true;
      default:
        return false;
    }
  }
  const std::size_t caret = caret_, anchor = anchor_;
  const bool used = key(k.key, k.shift);
  if (caret_ != caret || anchor_ != anchor) offerSelection();
  return used;
}

bool EditBox::focused() const { return form().focused() == this; }

int EditBox::widthTo(std::size_t end) const {
  return form().textWidth("", kFontPx, false, std::string_view(text_).substr(0, end));
}

// Each character is split at its middle. With boundaries at 0, 6 and 12 pixels, rel 8 passes the
// middle 3 but not 9 and gives the second boundary, while rel 9 gives the third. A point left of
// the text gives 0.
std::size_t EditBox::offsetAt(int x, int scroll) const {
  const int rel = x - windowLeft() - 2 - kTextLeft + scroll;
  std::size_t best = 0;
  for (std::size_t i = 0;;) {
    const int w = widthTo(i);
    if (w <= rel) best = i;
    if (i >= text_.size()) break;
    const std::size_t n = utf8::next(text_, i);
    if (rel >= (w + widthTo(n)) / 2) best = n;
    i = n;
  }
  return best;
}

void EditBox::offerSelection() const {
  if (!hasSelection()) return;
  if (Clipboard* clipboard = form().services().clipboard)
    clipboard->setText(Clipboard::Which::Primary, selectedText());
}

// The scroll is measured before the focus arrives, since focusing selects all, moves the caret to
// the end and may scroll the text away from what the user pressed on.
void EditBox::pressed() {
  pressScroll_ = scrollFor(widthTo(caret_), focused());
  pressFocuses_ = !focused();
}

void EditBox::released(int x) {
  // The initial text stays selected, for typing to replace.
  if (pressFocuses_ && !edited_) return;
  setCaret(offsetAt(x, pressScroll_));
}

void EditBox::middlePressed(int x) {
  pressed();
  form().setFocus(this);
  Clipboard* clipboard = form().services().clipboard;
  if (!clipboard) return;
  const std::string pasted = utf8::sanitize(clipboard->text(Clipboard::Which::Primary));
  if (pasted.empty()) return;
  if (edited_)
    setCaret(offsetAt(x, pressScroll_));
  else
    selectAll();
  insert(pasted);
}

void EditBox::paste(std::string_view text) {
  // Nothing to paste leaves the selection as it is.
  if (!utf8::sanitize(text).empty()) insert(text);
}

void CheckBox::setChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  changed();
}

}  // namespace ui
