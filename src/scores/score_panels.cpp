#include "scores/score_panels.h"

#include <string>

#include "scores/score_file.h"

namespace scores {

void ScorePanels::readScores() {
  readScoreFile(kScoreFilePath, ctx_.get<ui::ListBox>("body").lines);
}

void ScorePanels::fillScorePanel() {
  readScores();
  const auto& body = ctx_.get<ui::ListBox>("body").lines;
  auto& trscore = ctx_.get<ui::Label>("trscore");
  auto& crscore = ctx_.get<ui::Label>("crscore");
  trscore.setCaption(scoreLine(body, 0));
  crscore.setCaption(scoreLine(body, 1));
  ctx_.get<ui::Label>("aktual").setCaption(std::to_string(ctx_.gs.score));
  const std::string& stored = ctx_.triangleActive() ? trscore.caption() : crscore.caption();
  ctx_.image("saveok").setVisible(scoreToInt(stored) < ctx_.gs.score);
}

void ScorePanels::savescoreClick() {
  ctx_.control("best").hide();
  ctx_.control("sendonline").hide();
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
  writeScoreFile(kScoreFilePath, body);
  ctx_.image("saveok").hide();
  ctx_.control("showscore").hide();
}

void ScorePanels::hiscoreClick() {
  readScores();
  const auto& body = ctx_.get<ui::ListBox>("body").lines;
  ctx_.get<ui::Label>("besttr").setCaption(scoreLine(body, 0));
  ctx_.get<ui::Label>("bestcr").setCaption(scoreLine(body, 1));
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
