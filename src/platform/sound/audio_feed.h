#pragma once
// The background music as the device wants it: the decoder's 16-bit frames
// converted to the device's format, channel count and rate, filled in on the
// audio thread. Where the device takes the file's own format the frames are
// decoded straight into the device's buffer; otherwise an SDL_AudioStream
// converts them, fed only as much as the device asks for.
#include <SDL_audio.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/vorbis_loop.h"

namespace platform {

class MusicFeed {
 public:
  MusicFeed(std::unique_ptr<VorbisLoop> loop, SDL_AudioFormat format, int channels, int rate);
  ~MusicFeed();
  MusicFeed(const MusicFeed&) = delete;
  MusicFeed& operator=(const MusicFeed&) = delete;

  // Whether there is music to play at all (false too once the stream broke).
  bool playable() const { return loop_ != nullptr && loop_->playable(); }

  // Fills `len` bytes of device samples; silence where there is no music.
  void fill(std::uint8_t* out, int len);

  // The device was opened again at another rate: convert to that from the
  // next frame on, where the music stands.
  void setRate(int rate);

  // Lower the music to silence over `frames` device frames (0: at once);
  // silent, it decodes nothing and keeps its place. fadeIn raises it again
  // from where it stands, over `frames` (0: at once). 16-bit and float
  // devices fade; others fall silent and come back at once.
  void fadeOut(int frames);
  void fadeIn(int frames);
  // Whether a fade out has reached silence.
  bool faded() const { return target_ == 0.0f && gain() == 0.0f; }

 private:
  bool direct() const { return stream_ == nullptr; }
  void makeStream(int rate);
  int decodeInto(std::uint8_t* out, int len);
  float gain() const;
  void applyGain(std::uint8_t* out, int len);
  void startRamp(float to, int frames);

  std::unique_ptr<VorbisLoop> loop_;
  SDL_AudioStream* stream_ = nullptr;
  SDL_AudioFormat format_;
  int channels_;
  int rate_;
  bool flushed_ = false;
  std::vector<std::int16_t> decoded_;
  // The fade: gain goes from `from_` to `target_` over `rampFrames_` frames.
  float from_ = 1.0f, target_ = 1.0f;
  int rampFrames_ = 0, rampDone_ = 0;
};

}  // namespace platform
