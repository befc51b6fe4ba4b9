#pragma once
// Opens a web address or a file with the desktop's opener, xdg-open.
#include <string>

#include "ui/services.h"

namespace platform {

// Starts `xdg-open <address>` (found through PATH) with the address as its
// one argument and no shell in between. Returns at once; the opener runs as
// a grandchild that is not ours to reap, so no zombie is left behind.
// Errors are ignored.
class XdgOpener : public ui::Opener {
 public:
  void open(const std::string& address) override;
};

}  // namespace platform
