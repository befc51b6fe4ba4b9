#pragma once
// Starting a game: the two full resets (at the window's creation and from the
// "New game" entries) and the two board choices of the welcome panel.
#include "core/context.h"

namespace scores {
class ScorePanels;
}
namespace shell {
class FontAndCursor;
}

namespace game {

class GameStart {
 public:
  GameStart(core::Context ctx, scores::ScorePanels& scores, shell::FontAndCursor& look)
      : ctx_(ctx), scores_(scores), look_(look) {}

  // The window's creation, and the English "New game" entry: a silent full reset.
  void FormCreate();
  // The Czech "New game" entry: the full reset with the "new" sound, closing
  // the about panel first.
  void novahraClick();
  void TriangleClick();
  void CrossClick();

 private:
  void crossPegsToStart();
  void trianglePegsToStart();
  core::Context ctx_;
  scores::ScorePanels& scores_;
  shell::FontAndCursor& look_;
};

// The seven labels that show numbers in the game's own font.
inline constexpr const char* kNumberLabels[] = {"kameny",  "skore",  "aktual", "trscore",
                                                "crscore", "besttr", "bestcr"};

}  // namespace game
