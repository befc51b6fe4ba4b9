#pragma once
// The desktop's clipboard and primary selection through SDL (on X11 the
// CLIPBOARD and PRIMARY selections), for the edit boxes.
#include <string>

#include "ui/services.h"

namespace platform {

class SdlClipboard : public ui::Clipboard {
 public:
  std::string text(Which which) override;
  void setText(Which which, const std::string& text) override;
};

}  // namespace platform
