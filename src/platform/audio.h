#pragma once
// The game's one audio device: the built-in sound effects and the looping
// background music, mixed in software on one SDL device. Without a device the
// game is silent and nothing is reported.
#include <memory>

#include "ui/services.h"

namespace platform {

class Audio {
 public:
  Audio();   // opens the device once; any failure means silence
  ~Audio();  // fades out briefly, stops the music, closes the device
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  ui::SoundPlayer& sound();
  ui::MusicOutput& music();  // plays "data/music.ogg" in a loop from start() on

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
