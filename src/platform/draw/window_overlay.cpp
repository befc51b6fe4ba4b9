/*
 * Ring changes ask for a redraw at once; a note waits in pending_ until updateNote starts its
 * time.
 */
#include "platform/draw/window_overlay.h"

#include "platform/draw/window_note.h"

namespace platform {

void WindowOverlay::setRing(const Ring& ring) {
  if (ring == ring_) return;
  // Read before the assignment, since a ring that goes needs a redraw too.
  const bool wasShown = ring_.shows();
  ring_ = ring;
  if ((wasShown || ring_.shows()) && redraw_) redraw_();
}

bool WindowOverlay::updateNote(std::int64_t nowMs) {
  if (pending_) {
    note_ = std::move(pending_->text);
    // Taken at 1000, a timed note ends at 4000.
    noteEnd_ = note_.empty() || pending_->held ? -1 : nowMs + kNoteMs;
    pending_.reset();
    return true;
  }
  if (noteEnd_ >= 0 && nowMs >= noteEnd_) {
    noteEnd_ = -1;
    note_.clear();
    return true;
  }
  return false;
}

}  // namespace platform
