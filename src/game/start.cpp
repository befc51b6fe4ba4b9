/*
 * Puts the shared game state in ctx_.gs and the peg images back to the start of a game. FormCreate
 * resets both boards in one go, and novahraClick runs it after asking for the sound. The two board
 * choices reset the shared score, undo flag and peg count, but set out the pegs of their own board
 * alone.
 */
#include "game/start.h"

#include <string>

#include "game/boards.h"
#include "scores/score_panels.h"
#include "shell/font_cursor.h"

namespace game {

namespace {
void toStart(ui::Image& peg, Place p) {
  peg.setLeft(p.left);
  peg.setTop(p.top);
  peg.show();
}
}  // namespace

void GameStart::crossPegsToStart() {
  for (int n = 1; n <= kCrossPegs; ++n)
    toStart(ctx_.image("small" + std::to_string(n)), crossPegStart(n));
}

void GameStart::trianglePegsToStart() {
  for (int n = 1; n <= kTrianglePegs; ++n)
    toStart(ctx_.image("smallb" + std::to_string(n)), trianglePegStart(n));
}

void GameStart::FormCreate() {
  core::GameState& gs = ctx_.gs;
  scores_.readScores();
  look_.loadGameCursor();
  ctx_.control("showscore").hide();
  ctx_.control("help").hide();
  ctx_.control("best").hide();
  gs.undoAvailable = false;
  gs.score = 0;
  gs.stonesLeft = 32;
  // Both boards' pegs are set out below, but the count is shared, so it becomes 14 when the
  // Triangle is the active board.
  if (ctx_.triangleActive()) gs.stonesLeft = 14;
  gs.crossScanIndex = 33;
  gs.crossSelected = false;
  ctx_.timer("Timer1").setEnabled(true);
  ctx_.image("bily").hide();
  look_.installGameFont();
  for (const char* name : kNumberLabels) {
    auto& label = ctx_.get<ui::Label>(name);
    label.setFontName(shell::kGameFontName);
    label.relayout();
  }
  crossPegsToStart();
  trianglePegsToStart();
  // One above the last peg: TriangleBoard::buttonb5Click lowers the index before it looks, so its
  // scan begins at smallb14.
  gs.triangleScanIndex = 15;
  gs.triangleSelected = false;
  ctx_.image("bily2").hide();
}

void GameStart::novahraClick() {
  ctx_.soundRequest("new");
  ctx_.control("about").hide();
  FormCreate();
}

void GameStart::TriangleClick() {
  core::GameState& gs = ctx_.gs;
  ctx_.soundRequest("new");
  ctx_.timer("Timer1").setEnabled(true);
  ctx_.control("level1").show();
  ctx_.control("welcome").hide();
  gs.stonesLeft = 14;
  gs.undoAvailable = false;
  gs.score = 0;
  trianglePegsToStart();
  gs.triangleScanIndex = 15;
  gs.triangleSelected = false;
  ctx_.image("bily2").hide();
}

void GameStart::CrossClick() {
  core::GameState& gs = ctx_.gs;
  ctx_.soundRequest("new");
  ctx_.timer("Timer1").setEnabled(true);
  ctx_.control("level1").hide();
  ctx_.control("welcome").hide();
  gs.undoAvailable = false;
  gs.stonesLeft = 32;
  gs.score = 0;
  crossPegsToStart();
}

}  // namespace game
