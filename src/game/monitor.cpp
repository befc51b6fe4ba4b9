#include "game/monitor.h"

#include <string>

#include "scores/score_panels.h"

namespace game {

Monitor::Monitor(core::Context ctx, scores::ScorePanels& scores)
    : ctx_(ctx),
      scores_(scores),
      bily_(ctx.image("bily")),
      bily2_(ctx.image("bily2")),
      skore_(ctx.get<ui::Label>("skore")),
      kameny_(ctx.get<ui::Label>("kameny")),
      best_(ctx.control("best")),
      showscore_(ctx.control("showscore")),
      help_(ctx.control("help")),
      timer1_(ctx.timer("Timer1")) {}

void Monitor::Timer1Timer() {
  core::GameState& gs = ctx_.gs;
  bily_.setVisible(gs.crossSelected);
  bily2_.setVisible(gs.triangleSelected);
  skore_.setCaption(std::to_string(gs.score));
  kameny_.setCaption(std::to_string(gs.stonesLeft));
  if (gs.stonesLeft > 1) return;
  gs.score += kWinBonus;
  ctx_.soundRequest("win");
  best_.hide();
  // The monitor stops before the score file is read, so that a failing file
  // reports the end of the game once, not on every later tick.
  timer1_.setEnabled(false);
  scores_.fillScorePanel();
  showscore_.show();
  help_.hide();
}

}  // namespace game
