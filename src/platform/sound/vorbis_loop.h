#pragma once
// The background music's decoder: an Ogg Vorbis file decoded to 16-bit
// signed samples in the machine's byte order, interleaved, in the file's own
// channel count and rate, starting again from the first sample at the end of
// the stream.
//
// Only what a player could have made is music: a regular file, 1 or 2
// channels at 8 to 192 kHz, at most kMaxMusicBytes of it. The decoder reads
// the file through a reader of our own that never goes past the last whole
// Ogg page of the stream (junk after it, or a long stretch of junk inside
// it, ends the music there), that limits how much it may read to open the
// stream and to decode each pass, and that gives up at once when asked to
// stop. Opening, probing and decoding are therefore bounded in time and
// memory whatever the file holds.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class VorbisLoop {
 public:
  static constexpr std::int64_t kMaxMusicBytes = 64ll << 20;
  static constexpr int kMinRate = 8000, kMaxRate = 192000;
  // A pass of the stream shorter than this is played from memory, so a tiny
  // file loops without asking the decoder again and again.
  static constexpr std::size_t kShortPassFrames = 16384;

  // Opens the file; anything that is not music as above gives a loop that is
  // silent. While `stop` (when given) is set, opening and decoding give up.
  explicit VorbisLoop(const std::string& path, const std::atomic<bool>* stop = nullptr);
  ~VorbisLoop();
  VorbisLoop(const VorbisLoop&) = delete;
  VorbisLoop& operator=(const VorbisLoop&) = delete;

  // Whether there is anything to play. Turns false for good when the
  // stream breaks or holds no samples at all.
  bool playable() const { return file_ != nullptr || !memory_.empty(); }
  int channels() const { return channels_; }
  int rate() const { return int(rate_); }

  // Writes up to `frames` frames (channels() samples each) to `out` and
  // returns how many it wrote: all of them while the loop is playable, and
  // 0 once it is not.
  std::size_t read(std::int16_t* out, std::size_t frames);

  // What the loop has cost so far: calls into the decoder (reads and seeks),
  // and bytes read from the file (to find where its music ends, and by the
  // decoder).
  std::uint64_t decoderCalls() const { return decoderCalls_; }
  std::uint64_t bytesRead() const;

 private:
  void close();
  bool endOfPass();

  struct File;
  std::unique_ptr<File> file_;
  int channels_ = 0;
  long rate_ = 0;
  std::size_t passFrames_ = 0;        // frames decoded since the stream's start
  std::vector<std::int16_t> head_;    // the pass's first frames, up to kShortPassFrames
  std::vector<std::int16_t> memory_;  // a short stream, looped without the decoder
  std::size_t memoryPos_ = 0;         // in samples
  std::uint64_t decoderCalls_ = 0;
  std::uint64_t bytesReadBeforeMemory_ = 0;
};

}  // namespace platform
