#pragma once
// The controls of our form library: images, labels, panels, a list box, edit
// boxes, check boxes and push buttons, each with a parent, a box and a
// visibility.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

class Form;

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

enum class Kind { Form, Image, Label, Panel, ListBox, Edit, Check, Button };
enum class CursorShape { Default, HandPoint };

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  Control* parent() const { return parent_; }
  Form& form() const { return *form_; }
  // Children in creation order.
  const std::vector<Control*>& children() const { return children_; }
  // Children from the lowest to the topmost: images and labels first, then
  // panels, list boxes, edit and check boxes; each group in creation order.
  std::vector<Control*> stacked() const;

  int left() const { return left_; }
  int top() const { return top_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void setLeft(int v);
  void setTop(int v);
  void setSize(int w, int h);
  bool contains(int x, int y) const {  // in the parent's coordinates
    return x >= left_ && y >= top_ && x < left_ + width_ && y < top_ + height_;
  }
  // Position of the upper-left corner in window coordinates.
  int windowLeft() const;
  int windowTop() const;

  bool visible() const { return visible_; }
  void setVisible(bool v);
  void show() { setVisible(true); }
  void hide() { setVisible(false); }
  void toggle() { setVisible(!visible_); }
  // Visible, and every parent visible too.
  bool showing() const;

  const std::string& hint() const { return hint_; }
  void setHint(std::string h) { hint_ = std::move(h); }
  CursorShape cursor() const { return cursor_; }
  void setCursor(CursorShape c) { cursor_ = c; }

  // Panels, list boxes, edit and check boxes and buttons are "windowed": they
  // lie above every image and label of the same parent.
  bool windowed() const;
  bool focusable() const {
    return kind_ == Kind::Edit || kind_ == Kind::Check || kind_ == Kind::Button;
  }

  std::function<void()> onClick;
  // Whether a left press on the control can carry it onto a drop target,
  // and whether the control takes what is dropped on it (ui::DragAndDrop).
  // A control that carries only (`clicksOnDrop` false) stands for something
  // chosen already: its drop is the target's click alone, without its own.
  bool draggable() const { return draggable_; }
  bool clicksOnDrop() const { return clicksOnDrop_; }
  void setDraggable(bool d, bool clicksOnDrop = true) {
    draggable_ = d;
    clicksOnDrop_ = clicksOnDrop;
  }
  bool dropTarget() const { return dropTarget_; }
  void setDropTarget(bool d) { dropTarget_ = d; }

 protected:
  Control(Form* form, Kind kind, std::string name, Control* parent);
  void changed();

 private:
  friend class Form;
  Form* form_;
  Kind kind_;
  std::string name_;
  Control* parent_;
  std::vector<Control*> children_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  std::string hint_;
  CursorShape cursor_ = CursorShape::Default;
  bool draggable_ = false;
  bool clicksOnDrop_ = true;
  bool dropTarget_ = false;
};

// A picture control. `picture` names an embedded picture ("pictures/peg.png");
// an empty picture draws nothing but still takes clicks over its whole box.
class Image : public Control {
 public:
  Image(Form* form, std::string name, Control* parent)
      : Control(form, Kind::Image, std::move(name), parent) {}
  const std::string& picture() const { return picture_; }
  void setPicture(std::string p);
  bool transparent() const { return transparent_; }
  void setTransparent(bool t) { transparent_ = t; }
  // Where the picture is drawn relative to the control (normally 0, 0).
  int pictureLeft() const { return pictureLeft_; }
  int pictureTop() const { return pictureTop_; }
  void setPictureOffset(int x, int y) {
    pictureLeft_ = x;
    pictureTop_ = y;
  }

 private:
  std::string picture_;
  bool transparent_ = false;
  int pictureLeft_ = 0, pictureTop_ = 0;
};

enum class Align { Left, Right };

// A transparent label; its width follows its text. A right-aligned label keeps
// its right edge where it is while the text grows to the left.
class Label : public Control {
 public:
  Label(Form* form, std::string name, Control* parent)
      : Control(form, Kind::Label, std::move(name), parent) {}
  const std::string& caption() const { return caption_; }
  void setCaption(std::string c);
  const std::string& fontName() const { return fontName_; }
  void setFontName(std::string f);
  int fontSize() const { return fontSize_; }
  void setFontSize(int px) {
    fontSize_ = px;
    relayout();
  }
  bool bold() const { return bold_; }
  void setBold(bool b) {
    bold_ = b;
    relayout();
  }
  Color color() const { return color_; }
  void setColor(Color c) {
    color_ = c;
    changed();
  }
  Align alignment() const { return align_; }
  void setAlignment(Align a) { align_ = a; }
  // Recomputes the width from the text (after the platform's fonts change).
  void relayout();

 private:
  std::string caption_;
  std::string fontName_;
  int fontSize_ = 16;
  bool bold_ = false;
  Color color_{255, 255, 255};
  Align align_ = Align::Left;
};

class Panel : public Control {
 public:
  Panel(Form* form, std::string name, Control* parent)
      : Control(form, Kind::Panel, std::move(name), parent) {}
  Color color() const { return color_; }
  void setColor(Color c) {
    color_ = c;
    changed();
  }
  // A raised panel has the classic two-pixel raised edge inside its box.
  bool raised() const { return raised_; }
  void setRaised(bool r) {
    raised_ = r;
    changed();
  }

 private:
  Color color_{212, 208, 200};
  bool raised_ = false;
};

// An ordered list of text lines. It can be shown, but the game keeps it hidden.
class ListBox : public Control {
 public:
  ListBox(Form* form, std::string name, Control* parent)
      : Control(form, Kind::ListBox, std::move(name), parent) {}
  std::vector<std::string> lines;
  int itemHeight = 13;
};

// Letter stands for any letter key; KeyPress::letter says which.
enum class Key {
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Backspace,
  Delete,
  Tab,
  Enter,
  Escape,
  Space,
  SelectAll,
  Up,
  Down,
  F1,
  F2,
  F10,
  Letter
};

// One press of a key, as the keyboard reports it.
struct KeyPress {
  Key key = Key::Enter;
  char letter = 0;  // 'a'..'z' for Key::Letter
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool repeat = false;  // sent again while the key is held down
  bool pad = false;     // made by a gamepad's button or stick
};

// A one-line edit box holding UTF-8 text, with a caret and a selection.
//
// The text the program sets is the box's initial text. Until the user edits
// it, a click that gives the box the focus selects the whole text (as Tab
// does), so that typing replaces it; once edited, a click places the caret.
// Ctrl+C, Ctrl+X and Ctrl+V copy, cut and paste through the form's
// clipboard; text the user selects becomes the primary selection, and the
// middle button pastes the primary selection where it is pressed (over the
// initial text: in its place).
class EditBox : public Control {
 public:
  EditBox(Form* form, std::string name, Control* parent)
      : Control(form, Kind::Edit, std::move(name), parent) {}
  const std::string& text() const { return text_; }
  // Sets the initial text: the caret at its end, not edited.
  void setText(std::string t);
  // Whether the user has changed the text since it was set.
  bool edited() const { return edited_; }
  // Byte offsets into the text, always on code point boundaries.
  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  bool hasSelection() const { return caret_ != anchor_; }
  std::string selectedText() const;
  void setCaret(std::size_t pos, bool extendSelection = false);
  void selectAll();
  // Replaces the selection (if any) with text, dropping control characters
  // and invalid UTF-8: an edit of the user's.
  void insert(std::string_view text);
  // Handles an editing key; returns whether the key was used.
  bool key(Key k, bool shift);
  // The same for a key press with its modifiers, with the clipboard's keys.
  bool key(const KeyPress& k);
  std::size_t maxLength = 256;

  // The form's mouse: a press of the left button on the box, before the
  // press gives it the focus; the release of that press at window x, over
  // the box; a press of the middle button at window x, which gives the box
  // the focus and pastes the primary selection.
  void pressed();
  void released(int x);
  void middlePressed(int x);

  // Where the text starts inside the box, and how far a focused box scrolls
  // its text to the left so that the caret, `caretX` pixels into the text,
  // stays inside the field. The painter and the caret placement share these.
  static constexpr int kTextLeft = 3;
  static constexpr int kFontPx = 11;
  int scrollFor(int caretX, bool focused) const { return scrollFor(width(), caretX, focused); }
  // The same for a box `boxWidth` pixels wide.
  static int scrollFor(int boxWidth, int caretX, bool focused) {
    int room = boxWidth - 4 - kTextLeft - 2;
    return focused && caretX > room ? caretX - room : 0;
  }

 private:
  void eraseSelection();
  void paste(std::string_view text);
  bool focused() const;
  // The text's width up to a byte offset, as the form measures it.
  int widthTo(std::size_t end) const;
  // The offset of the character boundary nearest window x, the text
  // scrolled by `scroll`.
  std::size_t offsetAt(int x, int scroll) const;
  // Makes the selection, if any, the primary selection.
  void offerSelection() const;
  std::string text_;
  std::size_t caret_ = 0, anchor_ = 0;
  bool edited_ = false;
  int pressScroll_ = 0;        // how far the text was scrolled when pressed
  bool pressFocuses_ = false;  // the press gave the box the focus
};

// A push button with a caption in the edit boxes' font. While the left
// button holds it down with the pointer over it, it shows pushed in
// (Form::pushed). A click runs its onClick, and so do Space while it has the
// focus and Enter while it is the form's default button.
class Button : public Control {
 public:
  Button(Form* form, std::string name, Control* parent)
      : Control(form, Kind::Button, std::move(name), parent) {}
  const std::string& caption() const { return caption_; }
  void setCaption(std::string c) {
    caption_ = std::move(c);
    changed();
  }
  // The default button wears a black frame around its edge.
  bool isDefault() const { return default_; }
  void setDefault(bool d) {
    default_ = d;
    changed();
  }
  static constexpr int kFontPx = 11;

 private:
  std::string caption_;
  bool default_ = false;
};

class CheckBox : public Control {
 public:
  CheckBox(Form* form, std::string name, Control* parent)
      : Control(form, Kind::Check, std::move(name), parent) {}
  bool checked() const { return checked_; }
  void setChecked(bool c);
  void toggle() { setChecked(!checked_); }

 private:
  bool checked_ = false;
};

}  // namespace ui
