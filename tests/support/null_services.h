#pragma once
// Services that do nothing but remember what was asked of them: the game
// runs headless with these, and tests read what the handlers requested.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/error.h"
#include "ui/services.h"
#include "ui/utf8.h"

namespace testing_support {

class RecordingSoundPlayer : public ui::SoundPlayer {
 public:
  void play(const std::string& name) override { played.push_back(name); }
  void setEnabled(bool on) override { enabled = on; }
  std::vector<std::string> played;
  bool enabled = true;
};

class RecordingMusic : public ui::MusicOutput {
 public:
  void start() override {
    if (playing) throw ui::Error("Component is buisy");
    playing = true;
    ++starts;
  }
  void setEnabled(bool on) override { enabled = on; }
  bool playing = false;
  bool enabled = true;
  int starts = 0;
};

class RecordingFonts : public ui::FontService {
 public:
  bool addFontFile(const std::string& path) override {
    added.push_back(path);
    return true;
  }
  std::vector<std::string> added;
};

class RecordingCursors : public ui::CursorService {
 public:
  void setScreenCursor(const ui::CursorImage* image) override {
    ++calls;
    current = image ? std::optional<ui::CursorImage>(*image) : std::nullopt;
  }
  void setBusy(bool on) override {
    busy = on;
    busyChanges.push_back(on);
  }
  int calls = 0;
  std::optional<ui::CursorImage> current;
  bool busy = false;
  std::vector<bool> busyChanges;
};

class RecordingOpener : public ui::Opener {
 public:
  void open(const std::string& address, std::function<void()> failed) override {
    opened.push_back(address);
    if (fails && failed) failed();
  }
  std::vector<std::string> opened;
  bool fails = false;  // the desktop has nothing to open it with
};

class RecordingErrorBox : public ui::ErrorBox {
 public:
  struct Shown {
    std::string title;
    std::string text;
  };
  void show(const std::string& title, const std::string& text) override {
    shown.push_back({title, text});
  }
  std::vector<Shown> shown;
};

// Runs the work inline, with no cancel, and counts the runs.
class InlineWork : public ui::LongWork {
 public:
  void run(const std::function<void(int cancelFd)>& work, const ui::Control*) override {
    ++runs;
    work(-1);
  }
  int runs = 0;
};

// Keeps the work posted from other threads until the test runs it on its
// own thread, as the event loop would between events.
class PostedWork : public ui::WindowThread {
 public:
  void post(std::function<void()> work) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(work));
    }
    posted_.notify_all();
  }
  // Runs what has been posted so far; returns how much that was.
  std::size_t run() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      now.swap(queue_);
    }
    for (auto& w : now) w();
    return now.size();
  }
  // Waits until something is posted (at most `limit`), then runs it all.
  // Returns how much ran: 0 when nothing came in time.
  std::size_t waitAndRun(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      posted_.wait_for(lock, limit, [this] { return !queue_.empty(); });
    }
    return run();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

// Every character 8 pixels wide: enough for layout rules in tests.
class FixedWidthText : public ui::TextMeasurer {
 public:
  int textWidth(const std::string&, int, bool, std::string_view text) override {
    return 8 * static_cast<int>(ui::utf8::length(text));
  }
};

// Keeps the ring as the platform does and the notes shown, in order.
class RecordingOverlay : public ui::Overlay {
 public:
  void setRing(const Ring& ring) override {
    if (ring == ring_) return;
    ring_ = ring;
    ++ringChanges;
  }
  const Ring& ring() const override { return ring_; }
  void showNote(const std::string& text) override { notes.push_back(text); }
  void holdNote(const std::string& text) override {
    notes.push_back(text);
    held.push_back(text);
  }
  // The ring the platform draws now, or nullptr.
  const Ring* ringShown() const { return ring_.shows() ? &ring_ : nullptr; }
  int ringChanges = 0;
  std::vector<std::string> notes;  // all of them, in order
  std::vector<std::string> held;   // those shown until the next

 private:
  Ring ring_;
};

// The clipboard and the primary selection as plain texts, with every text
// put there in order.
class RecordingClipboard : public ui::Clipboard {
 public:
  std::string text(Which which) override { return which == Which::Primary ? primary : clipboard; }
  void setText(Which which, const std::string& text) override {
    (which == Which::Primary ? primary : clipboard) = text;
    (which == Which::Primary ? primarySets : clipboardSets).push_back(text);
  }
  std::string clipboard, primary;
  std::vector<std::string> clipboardSets, primarySets;
};

// Keeps what was said, in order, and the screen reader's answer to give.
class RecordingSpeech : public ui::Speech {
 public:
  struct Said {
    std::string text;
    Language language;
    Mode mode;
  };
  void say(const std::string& text, Language language, Mode mode) override {
    said.push_back({text, language, mode});
  }
  void askScreenReader(std::function<void(bool running)> answer) override {
    ++asked;
    answers.push_back(std::move(answer));
  }
  // The texts said since the last call, and forgets them.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const Said& s : said) out.push_back(s.text);
    said.clear();
    return out;
  }
  std::vector<Said> said;
  std::vector<std::function<void(bool)>> answers;
  int asked = 0;
};

struct RecordingServices {
  RecordingSoundPlayer sound;
  RecordingMusic music;
  RecordingFonts fonts;
  RecordingCursors cursors;
  RecordingOpener opener;
  RecordingErrorBox errors;
  FixedWidthText text;
  InlineWork longWork;
  PostedWork posted;
  RecordingOverlay overlay;
  RecordingClipboard clipboard;
  RecordingSpeech speech;
  ui::Services services() {
    return ui::Services{&sound, &music,    &fonts,  &cursors, &opener,    &errors,
                        &text,  &longWork, &posted, &overlay, &clipboard, &speech};
  }
};

}  // namespace testing_support
