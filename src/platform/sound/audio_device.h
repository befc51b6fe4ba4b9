#pragma once
// Whether the game's audio device is open at the moment: false before an
// Audio is made, when its device failed to open, and after it is gone.

namespace platform {

bool audioDeviceOpen();

}  // namespace platform
