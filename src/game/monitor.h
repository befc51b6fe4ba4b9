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
  Monitor(core::Context ctx, scores::ScorePanels& scores) : ctx_(ctx), scores_(scores) {}
  void Timer1Timer();

 private:
  core::Context ctx_;
  scores::ScorePanels& scores_;
};

}  // namespace game
