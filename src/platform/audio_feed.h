#pragma once
// The background music as the device wants it: the decoder's 16-bit frames
// converted to the device's format, channel count and rate by an
// SDL_AudioStream, filled in on the audio thread.
#include <SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vorbis_loop.h"

namespace platform {

class MusicFeed {
 public:
  MusicFeed(std::unique_ptr<VorbisLoop> loop, SDL_AudioFormat format, int channels, int rate);
  ~MusicFeed();
  MusicFeed(const MusicFeed&) = delete;
  MusicFeed& operator=(const MusicFeed&) = delete;

  // Fills `len` bytes of device samples; silence where there is no music.
  // Called on the audio thread only.
  void fill(std::uint8_t* out, int len);

  // From any thread: lower the music to silence over `frames` device frames
  // (16-bit and float devices; others fall silent at once).
  void fadeOut(int frames);
  // Whether a fade asked for has reached silence.
  bool faded() const { return faded_.load(); }

 private:
  void applyFade(std::uint8_t* out, int len);

  std::unique_ptr<VorbisLoop> loop_;
  SDL_AudioStream* stream_ = nullptr;
  SDL_AudioFormat format_;
  int channels_;
  bool flushed_ = false;
  std::vector<std::int16_t> decoded_;
  std::atomic<int> fadeFrames_{0};  // 0: no fade asked for
  int fadeDone_ = 0;                // frames of the fade already played
  std::atomic<bool> faded_{false};
};

}  // namespace platform
