#pragma once
// A headless main window for tests: the real layout and handlers, null
// services that record what was asked of them, and a temporary working
// directory holding the files the game reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "null_services.h"

namespace testing_support {

// Makes a fresh temporary directory the working directory for the life of
// the object and goes back afterwards.
class TempWorkDir {
 public:
  TempWorkDir() {
    char pattern[] = "/tmp/tiberlund-test-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~TempWorkDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& path() const { return dir_; }
  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = dir_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path dir_, old_;
};

class WindowTest : public ::testing::Test {
 protected:
  // The score file the window starts with; override before SetUp runs.
  virtual std::string initialScores() const { return "0\r\n0\r\n"; }

  void SetUp() override {
    std::string scores = initialScores();
    if (!scores.empty()) work.write("data/score.dat", scores);
    win = std::make_unique<app::MainWindow>(rec.services(), "tiberlund",
                                            [this](auto&&... args) { return sendMail(args...); });
    win->create();
  }

  virtual bool sendMail(const std::string& sender, const std::string& recipients,
                        const std::string& server, const std::vector<std::string>& lines) {
    sent.push_back({sender, recipients, server, lines});
    return true;
  }

  ui::Form& form() { return win->form(); }
  core::GameState& gs() { return win->state(); }
  ui::Control& c(const std::string& name) { return form().get<ui::Control>(name); }
  ui::Label& label(const std::string& name) { return form().get<ui::Label>(name); }
  bool shown(const std::string& name) { return c(name).showing(); }

  // A click at a window point, through the real hit test.
  void clickAt(int x, int y) { form().click(x, y); }
  // A click at the centre of a control's box.
  void clickOn(const std::string& name) {
    ui::Control& ctl = c(name);
    clickAt(ctl.windowLeft() + ctl.width() / 2, ctl.windowTop() + ctl.height() / 2);
  }
  // A tick of every enabled timer whose time has come: the clock moves on by
  // a second each time, so Timer1 always ticks.
  void tick() { form().runTimers(clock_ += 1000); }
  // The keyboard's ring that the platform would draw now, or nullptr.
  const ui::Overlay::Ring* ringShown() const { return rec.overlay.ringShown(); }
  // How many notes were shown over the window, and the last one ("": none).
  std::size_t notesShown() const { return rec.overlay.notes.size(); }
  std::string lastNote() const { return notesShown() ? rec.overlay.notes.back() : std::string(); }
  // Closes the window; its ring goes with it.
  void closeWindow() {
    win.reset();
    rec.overlay = {};
  }
  // The name of the control that a click at the point reaches.
  std::string hitName(int x, int y) {
    ui::Control* hit = form().hitTest(x, y);
    return hit ? hit->name() : std::string();
  }

  struct Sent {
    std::string sender, recipients, server;
    std::vector<std::string> lines;
  };

  testing_support::TempWorkDir work;
  RecordingServices rec;
  std::unique_ptr<app::MainWindow> win;
  std::vector<Sent> sent;

 private:
  std::int64_t clock_ = 0;
};

}  // namespace testing_support
