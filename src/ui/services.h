#pragma once
// The services that handlers need from the platform. The platform layer
// implements them on SDL; tests use recording versions of their own.
#include <functional>
#include <string>
#include <string_view>

#include "ui/cursor_image.h"

namespace ui {

class Control;

// Plays one of the program's built-in sound effects by name, without waiting.
// A request while an effect of ours still sounds is dropped. Never reports.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void play(const std::string& name) = 0;
  // The effects switch of this run (nothing is stored): while off, every
  // request is dropped.
  virtual void setEnabled(bool on) { (void)on; }
};

// The background music: started once; a second start while it plays throws
// ui::Error("Component is buisy").
class MusicOutput {
 public:
  virtual ~MusicOutput() = default;
  virtual void start() = 0;
  // The music switch of this run (nothing is stored): off pauses the music,
  // on resumes it where it was. Before start() it only remembers the choice.
  virtual void setEnabled(bool on) { (void)on; }
};

// Makes a font file available to this program's labels under the family
// name the file declares. Returns whether the file was accepted.
class FontService {
 public:
  virtual ~FontService() = default;
  virtual bool addFontFile(const std::string& path) = 0;
};

// Sets the cursor shown over the whole window. nullptr means the standard
// arrow everywhere. Until the first call every control shows its own cursor.
class CursorService {
 public:
  virtual ~CursorService() = default;
  virtual void setScreenCursor(const CursorImage* image) = 0;
  // While busy, the desktop's busy cursor shows over the whole window,
  // whatever the controls or a screen-wide cursor ask for; after it the
  // cursor that was shown before comes back (a screen-wide cursor set
  // meanwhile takes its place).
  virtual void setBusy(bool busy) = 0;
};

// Opens a web address or a local file with the desktop's opener, without
// waiting. When the desktop turns out to have nothing to open it with,
// `failed` (when set) runs later on the window's thread.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual void open(const std::string& address, std::function<void()> failed) = 0;
};

// The modal error box: title, error icon, text and OK.
class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  virtual void show(const std::string& title, const std::string& text) = 0;
};

// Measures text as the platform will draw it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int textWidth(const std::string& fontName, int pixelHeight, bool bold,
                        std::string_view text) = 0;
};

// Runs work that takes long (the e-mail's network exchange) while the window
// goes on painting, and returns when the work is over. The work gets a
// descriptor that becomes readable when it is to stop. A close request of
// the window meanwhile makes it readable, marks the form closed, and run
// returns once the work has ended. Escape, or a click on `stop` (when not
// null), makes it readable too and leaves the form open. Keys pressed
// meanwhile are dropped; clicks and timer ticks wait until run returns. An
// exception that escapes the work is thrown again by run. Without this
// service (null) the work runs inline and cannot be cancelled (its
// descriptor is -1).
class LongWork {
 public:
  virtual ~LongWork() = default;
  virtual void run(const std::function<void(int cancelFd)>& work, const Control* stop) = 0;
};

// Hands work to the window's thread from any thread: the event loop runs it
// there soon after, between other events (never inside a handler, never
// while the error box is open). Thread-safe; the work is run once, in the
// order posted, and must not throw.
class WindowThread {
 public:
  virtual ~WindowThread() = default;
  virtual void post(std::function<void()> work) = 0;
};

// What the platform draws over the window's controls that is none of them
// and takes no clicks: the keyboard cursor's ring and a short note.
class Overlay {
 public:
  // A ring around a box (window coordinates), drawn while it shows.
  struct Ring {
    const Control* anchor = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    // The radius of its corners, in window pixels; -1: round ends (a
    // circle round a square box).
    int radius = -1;
    // Whether it is drawn now: while the anchor is reachable by a click at
    // its centre (ui::reachableAtCentre). No anchor: no ring.
    bool shows() const;
    friend bool operator==(const Ring&, const Ring&) = default;
  };
  virtual ~Overlay() = default;
  // The ring to draw from now on. The overlay reads its anchor when it draws
  // and when the ring changes next.
  virtual void setRing(const Ring& ring) = 0;
  void clearRing() { setRing(Ring{}); }
  // The ring set last.
  virtual const Ring& ring() const = 0;
  // A note shown over the window for a few seconds; each one replaces the
  // one before.
  virtual void showNote(const std::string& text) = 0;
  // A note shown until the next one replaces it: what long work is doing
  // while it runs.
  virtual void holdNote(const std::string& text) = 0;
};

// The desktop's clipboard as X11 has it: the clipboard proper, which copy
// and cut fill and paste reads, and the primary selection, the text the user
// selected last in any program, which the middle mouse button pastes.
class Clipboard {
 public:
  enum class Which { Clipboard, Primary };
  virtual ~Clipboard() = default;
  // The text held there now; empty when none is.
  virtual std::string text(Which which) = 0;
  // Puts text there (this program holds it from now on).
  virtual void setText(Which which, const std::string& text) = 0;
};

// Says short texts aloud through the desktop's speech service, for players
// who cannot see the screen. Never waits and never reports: without a
// service, or once it has gone, the texts are dropped.
class Speech {
 public:
  enum class Language { Czech, English };
  // Interrupt: cuts off the text still being said and drops those waiting.
  // Queue: is said after them (the notes).
  enum class Mode { Interrupt, Queue };
  virtual ~Speech() = default;
  // A text to say in the voice of the language.
  virtual void say(const std::string& text, Language language, Mode mode) = 0;
  // Asks the desktop whether a screen reader runs, without waiting: the
  // answer comes once, on another thread (false when there is no desktop to
  // ask), or never.
  virtual void askScreenReader(std::function<void(bool running)> answer) = 0;
};

struct Services {
  SoundPlayer* sound = nullptr;
  MusicOutput* music = nullptr;
  FontService* fonts = nullptr;
  CursorService* cursors = nullptr;
  Opener* opener = nullptr;
  ErrorBox* errors = nullptr;
  TextMeasurer* text = nullptr;
  LongWork* longWork = nullptr;
  WindowThread* thread = nullptr;
  Overlay* overlay = nullptr;
  Clipboard* clipboard = nullptr;
  Speech* speech = nullptr;
};

}  // namespace ui
