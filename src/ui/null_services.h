#pragma once
// Services that do nothing but remember what was asked of them: the game
// runs headless with these, and tests read what the handlers requested.
#include <optional>
#include <string>
#include <vector>

#include "ui/error.h"
#include "ui/services.h"

namespace ui {

class RecordingSoundPlayer : public SoundPlayer {
 public:
  void play(const std::string& name) override { played.push_back(name); }
  void setEnabled(bool on) override { enabled = on; }
  std::vector<std::string> played;
  bool enabled = true;
};

class RecordingMusic : public MusicOutput {
 public:
  void start() override {
    if (playing) throw Error("Component is buisy");
    playing = true;
    ++starts;
  }
  void setEnabled(bool on) override { enabled = on; }
  bool playing = false;
  bool enabled = true;
  int starts = 0;
};

class RecordingFonts : public FontService {
 public:
  bool addFontFile(const std::string& path) override {
    added.push_back(path);
    return true;
  }
  std::vector<std::string> added;
};

class RecordingCursors : public CursorService {
 public:
  void setScreenCursor(const CursorImage* image) override {
    ++calls;
    current = image ? std::optional<CursorImage>(*image) : std::nullopt;
  }
  int calls = 0;
  std::optional<CursorImage> current;
};

class RecordingOpener : public Opener {
 public:
  void open(const std::string& address) override { opened.push_back(address); }
  std::vector<std::string> opened;
};

class RecordingErrorBox : public ErrorBox {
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
class InlineWork : public LongWork {
 public:
  void run(const std::function<void(int cancelFd)>& work) override {
    ++runs;
    work(-1);
  }
  int runs = 0;
};

// Every character 8 pixels wide: enough for layout rules in tests.
class FixedWidthText : public TextMeasurer {
 public:
  int textWidth(const std::string&, int, bool, std::string_view text) override;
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
  Services services() {
    return Services{&sound, &music, &fonts, &cursors, &opener, &errors, &text, &longWork};
  }
};

}  // namespace ui
