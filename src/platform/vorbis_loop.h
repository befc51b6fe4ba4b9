#pragma once
// The background music's decoder: an Ogg Vorbis file decoded to 16-bit
// signed samples, interleaved, in the file's own channel count and rate,
// starting again from the first sample at the end of the stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class VorbisLoop {
 public:
  // Opens the file; a missing or unreadable file gives a loop that is silent.
  explicit VorbisLoop(const std::string& path);
  ~VorbisLoop();
  VorbisLoop(const VorbisLoop&) = delete;
  VorbisLoop& operator=(const VorbisLoop&) = delete;

  // Whether there is anything to play. Turns false for good when the
  // stream breaks or holds no samples at all.
  bool playable() const { return file_ != nullptr; }
  int channels() const { return channels_; }
  int rate() const { return int(rate_); }

  // Writes up to `frames` frames (channels() samples each) to `out` and
  // returns how many it wrote: all of them while the loop is playable, and
  // 0 once it is not.
  std::size_t read(std::int16_t* out, std::size_t frames);

 private:
  void close();

  struct File;
  std::unique_ptr<File> file_;
  int channels_ = 0;
  long rate_ = 0;
  bool samplesSinceStart_ = false;
};

}  // namespace platform
