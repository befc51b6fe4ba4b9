#pragma once
// Taking back the last jump, on either board.
#include "core/context.h"

namespace game {

class MoveBack {
 public:
  explicit MoveBack(core::Context ctx) : ctx_(ctx) {}
  // The handler of both move-back buttons, back1 and back2.
  void back1Click();

 private:
  core::Context ctx_;
};

}  // namespace game
