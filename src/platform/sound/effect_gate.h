#pragma once
// The yielding rule of the sound effects, kept apart from the device so
// tests can drive it with a clock of their own.
#include <chrono>
#include <functional>
#include <string_view>

namespace platform {

// How long a RIFF/WAVE file of PCM samples sounds: its data bytes divided by
// the bytes per second of its format. Zero for anything that is not such a file.
std::chrono::nanoseconds waveLength(std::string_view wave);

// Admits an effect only when no effect admitted earlier is still sounding
// by its own length; a refused request is forgotten, not queued.
class EffectGate {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  explicit EffectGate(Now now = [] { return Clock::now(); });

  // True when the effect may start now; it then sounds for `length`.
  bool admit(std::chrono::nanoseconds length);
  // No effect sounds any more (it was cut off): the next request is admitted.
  void reset() { sounded_ = false; }

 private:
  Now now_;
  Clock::time_point quietAt_{};
  bool sounded_ = false;
};

}  // namespace platform
