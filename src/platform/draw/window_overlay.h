#pragma once
// What the platform draws over the game window's controls that is none of
// them: the keyboard's ring and the note, with the note's time on screen.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/services.h"

namespace platform {

class WindowOverlay : public ui::Overlay {
 public:
  // `redraw` asks for a redraw of the window, when a ring that shows comes,
  // goes or moves.
  explicit WindowOverlay(std::function<void()> redraw) : redraw_(std::move(redraw)) {}

  void setRing(const Ring& ring) override;
  const Ring& ring() const override { return ring_; }
  void showNote(const std::string& text) override { pending_ = Pending{text, false}; }
  void holdNote(const std::string& text) override { pending_ = Pending{text, true}; }

  // The note at `nowMs`: one shown since the last call shows from now for
  // kNoteMs (a held one until the next; an empty one: none), and one whose
  // time is over goes. Returns whether the note to draw changed.
  bool updateNote(std::int64_t nowMs);
  // The note to draw; empty: none.
  const std::string& note() const { return note_; }
  // When the note that shows goes (ms of the same clock); -1: none shows, or
  // a held one.
  std::int64_t noteEnd() const { return noteEnd_; }

 private:
  std::function<void()> redraw_;
  Ring ring_;
  struct Pending {
    std::string text;
    bool held;
  };
  std::optional<Pending> pending_;
  std::string note_;
  std::int64_t noteEnd_ = -1;
};

}  // namespace platform
