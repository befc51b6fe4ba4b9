/*
 * Stores the sound's name even when there is no player.
 */
#include "core/context.h"

namespace core {

void Context::soundRequest(const std::string& name) const {
  gs.currentSound = name;
  if (auto* player = services().sound) player->play(gs.currentSound);
}

}  // namespace core
