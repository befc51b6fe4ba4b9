#pragma once
// The game's one audio device: the built-in sound effects and the looping
// background music, mixed in software on one SDL device. Everything that
// takes time (starting SDL's audio, opening and closing the device,
// converting the waves, opening and probing the music file) happens on a
// thread of its own, so the calls below return at once. Without a device
// the game is silent and nothing is reported.
//
// The device runs at the music file's own rate where it can, with buffers
// of under a tenth of a second (a click's sound reaches it 50 ms after the
// click on average); it is paused while nothing sounds, and closed (SDL's
// audio stopped) while both the music and the effects are switched off.
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/sound/effect_gate.h"
#include "ui/services.h"

namespace platform {

class Audio {
 public:
  // Nothing of SDL's audio yet. `now`: the clock that tells whether an
  // effect still sounds by its length (tests give one of their own).
  explicit Audio(EffectGate::Now now = [] { return EffectGate::Clock::now(); });
  ~Audio();  // fades out briefly, stops the music, closes the device
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Starts the audio thread: SDL's audio, the music file, the device. The
  // platform calls it once the window's first frame is on the screen.
  void begin();

  ui::SoundPlayer& sound();
  ui::MusicOutput& music();  // plays "data/music.ogg" in a loop from start() on

  // For tests and benchmarks: waits up to `timeout` until the audio thread
  // has acted on every call made so far, and says whether it has.
  bool settle(std::chrono::milliseconds timeout);
  // For tests: waits up to `timeout` until `count` effects in all have ended
  // in the mix (played out or faded), and says whether they have.
  bool effectsEnded(std::uint64_t count, std::chrono::milliseconds timeout);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
