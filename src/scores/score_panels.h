#pragma once
// The score panel (current score against the stored best scores, storing a
// beaten best) and the best-score panel.
#include "core/context.h"
#include "scores/score_file.h"

namespace scores {

class ScorePanels {
 public:
  explicit ScorePanels(core::Context ctx) : ctx_(ctx) {}

  // Reads the score file into the hidden list `body`.
  void readScores();
  void fillScorePanel();
  void savescoreClick();
  void Image23Click();
  void saveokClick();
  void hiscoreClick();
  void Image20Click();
  void Image21Click();

 private:
  core::Context ctx_;
};

}  // namespace scores
