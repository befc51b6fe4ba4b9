#pragma once
// The game monitor: the tick of Timer1 that brings the counters and the
// selection marks in line with the game and ends a won game.
#include "core/context.h"

namespace scores {
class ScorePanels;
}

namespace game {

inline constexpr int kWinBonus = 1000;

class Monitor {
 public:
  // Finds the controls the tick writes, and Timer1, in the window, which
  // must be laid out already: a window that lacks one fails here
  // (ui::Error), not at a tick.
  Monitor(core::Context ctx, scores::ScorePanels& scores);
  void Timer1Timer();

 private:
  core::Context ctx_;
  scores::ScorePanels& scores_;
  ui::Image& bily_;
  ui::Image& bily2_;
  ui::Label& skore_;
  ui::Label& kameny_;
  ui::Control& best_;
  ui::Control& showscore_;
  ui::Control& help_;
  ui::Timer& timer1_;
};

}  // namespace game
