#include "core/context.h"

namespace core {

void Context::soundRequest(const std::string& name) const {
  gs.currentSound = name;
  if (auto* player = services().sound) player->play(gs.currentSound);
}

void Context::openAddress(const std::string& address) const {
  ui::Opener* opener = services().opener;
  if (!opener) return;
  // Later, on the window's thread, in the language shown then.
  opener->open(address, [ctx = *this] {
    if (ctx.form.closed()) return;
    if (ui::Overlay* overlay = ctx.services().overlay)
      overlay->showNote(ctx.czech() ? kCannotOpenCzech : kCannotOpenEnglish);
  });
}

}  // namespace core
