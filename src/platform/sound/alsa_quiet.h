#pragma once
// ALSA's library reports every device it cannot open on stderr (a machine
// without a sound card prints a screenful at start). The game treats a device
// that will not open as silence, so those reports say nothing to a player.

namespace platform {

// Gives ALSA's library, where it is installed, an error handler that drops
// its reports; call before SDL opens the audio. Harmless where ALSA is absent
// and when called again.
void quietAlsaReports();

}  // namespace platform
