#include "game/monitor.h"

#include <string>

#include "scores/score_panels.h"

namespace game {

void Monitor::Timer1Timer() {
  core::GameState& gs = ctx_.gs;
  ctx_.image("bily").setVisible(gs.crossSelected);
  ctx_.image("bily2").setVisible(gs.triangleSelected);
  ctx_.get<ui::Label>("skore").setCaption(std::to_string(gs.score));
  ctx_.get<ui::Label>("kameny").setCaption(std::to_string(gs.stonesLeft));
  if (gs.stonesLeft > 1) return;
  gs.score += kWinBonus;
  ctx_.soundRequest("win");
  ctx_.control("best").hide();
  // The monitor stops before the score file is read, so that a failing file
  // reports the end of the game once, not on every later tick.
  ui::Timer& timer = ctx_.timer("Timer1");
  timer.setEnabled(false);
  scores_.fillScorePanel();
  ctx_.control("showscore").show();
  ctx_.control("help").hide();
}

}  // namespace game
