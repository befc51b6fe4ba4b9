#include "scores/score_panels.h"

#include <cstdint>
#include <optional>
#include <string>

#include "scores/score_file.h"
#include "scores/score_text.h"
#include "ui/error.h"

namespace scores {

void ScorePanels::readScores() {
  readScoreFile(kScoreFilePath, ctx_.get<ui::ListBox>("body").lines);
}

void ScorePanels::fillScorePanel() {
  readScores();
  const auto& body = ctx_.get<ui::ListBox>("body").lines;
  auto& trscore = ctx_.get<ui::Label>("trscore");
  auto& crscore = ctx_.get<ui::Label>("crscore");
  trscore.setCaption(shownScoreLine(scoreLine(body, 0)));
  crscore.setCaption(shownScoreLine(scoreLine(body, 1)));
  ctx_.get<ui::Label>("aktual").setCaption(std::to_string(ctx_.gs.score));
  // The integer rule works on the line's bytes; the error names the line as
  // the label shows it.
  const bool triangle = ctx_.triangleActive();
  const std::optional<std::int32_t> stored = tryScoreToInt(scoreLine(body, triangle ? 0 : 1));
  if (!stored) {
    throw ui::Error("'" + (triangle ? trscore : crscore).caption() + "' is not a valid integer value");
  }
  // Strictly less, so a tie offers no save: stored 500 against a score of 500 hides `saveok`,
  // against 501 it shows.
  ctx_.image("saveok").setVisible(*stored < ctx_.gs.score);
}

void ScorePanels::savescoreClick() {
  ctx_.control("best").hide();
  ctx_.control("sendonline").hide();
  // Runs before the panel is toggled, so a missing file or a bad line throws while `showscore` is
  // still as it was.
  fillScorePanel();
  ctx_.control("showscore").toggle();
  ctx_.control("help").hide();
}

void ScorePanels::Image23Click() {
  ctx_.control("showscore").hide();
  ctx_.image("saveok").hide();
}

void ScorePanels::saveokClick() {
  auto& body = ctx_.get<ui::ListBox>("body").lines;
  const int line = ctx_.triangleActive() ? 0 : 1;
  const std::string& text = ctx_.get<ui::Label>("aktual").caption();
  // Replacing a line the list does not hold is the same error as reading it.
  scoreLine(body, line);
  body[static_cast<std::size_t>(line)] = text;
  // Throws when the file can't be written; the two hides below are then skipped and the panel
  // stays open.
  writeScoreFile(kScoreFilePath, body);
  ctx_.image("saveok").hide();
  ctx_.control("showscore").hide();
}

void ScorePanels::hiscoreClick() {
  readScores();
  const auto& body = ctx_.get<ui::ListBox>("body").lines;
  ctx_.get<ui::Label>("besttr").setCaption(shownScoreLine(scoreLine(body, 0)));
  ctx_.get<ui::Label>("bestcr").setCaption(shownScoreLine(scoreLine(body, 1)));
  ctx_.control("showscore").hide();
  ctx_.control("best").show();
  ctx_.control("sendonline").hide();
}

void ScorePanels::Image20Click() {
  ctx_.control("best").hide();
  ctx_.control("sendonline").hide();
}

void ScorePanels::Image21Click() {
  ctx_.control("sendonline").show();
  ctx_.get<ui::CheckBox>("trianglecheck").setChecked(true);
  ctx_.get<ui::CheckBox>("crosscheck").setChecked(true);
}

}  // namespace scores
