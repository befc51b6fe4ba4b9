/*
 * Feeds music to the audio device: fill() draws decoded 16-bit frames from the loop, pushes them
 * through an SDL conversion stream until enough device bytes wait, copies those out and pads the
 * rest with silence. fadeOut() only stores a length in an atomic; applyFade() then scales the
 * converted bytes on the audio thread, which keeps its place in fadeDone_ from one buffer to the
 * next.
 */
#include "platform/audio_feed.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
constexpr std::size_t kDecodeFrames = 2048;

// Unsigned 8-bit samples rest at the middle of their range, so zero bytes there would be a full
// negative swing.
std::uint8_t silenceByte(SDL_AudioFormat f) { return f == AUDIO_U8 ? 0x80 : 0x00; }
}  // namespace

MusicFeed::MusicFeed(std::unique_ptr<VorbisLoop> loop, SDL_AudioFormat format, int channels,
                     int rate)
    : loop_(std::move(loop)), format_(format), channels_(channels) {
  if (loop_ && loop_->playable()) {
    stream_ = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(loop_->channels()), loop_->rate(), format,
                                 Uint8(channels), rate);
    decoded_.resize(kDecodeFrames * std::size_t(loop_->channels()));
  }
  // From here on stream_ alone tells whether there is music: a non-null stream implies a usable
  // loop_.
  if (!stream_) loop_.reset();
}

MusicFeed::~MusicFeed() {
  if (stream_) SDL_FreeAudioStream(stream_);
}

void MusicFeed::fill(std::uint8_t* out, int len) {
  int have = 0;
  if (stream_) {
    // Once flushed_ is set nothing more is decoded, and later calls only drain what the stream
    // still holds.
    while (SDL_AudioStreamAvailable(stream_) < len && !flushed_) {
      std::size_t frames = loop_->read(decoded_.data(), kDecodeFrames);
      if (frames == 0) {
        SDL_AudioStreamFlush(stream_);  // the music has ended for good: let the rest out
        flushed_ = true;
        break;
      }
      int bytes = int(frames * std::size_t(loop_->channels()) * 2);
      if (SDL_AudioStreamPut(stream_, decoded_.data(), bytes) != 0) {
        flushed_ = true;
        break;
      }
    }
    have = std::max(0, SDL_AudioStreamGet(stream_, out, len));
  }
  if (have < len) std::memset(out + have, silenceByte(format_), std::size_t(len - have));
  if (fadeFrames_.load() > 0) applyFade(out, len);
}

void MusicFeed::fadeOut(int frames) { fadeFrames_.store(std::max(1, frames)); }

void MusicFeed::applyFade(std::uint8_t* out, int len) {
  const int total = fadeFrames_.load();
  const int sampleBytes = SDL_AUDIO_BITSIZE(format_) / 8;
  const int frameBytes = sampleBytes * channels_;
  const int frames = frameBytes > 0 ? len / frameBytes : 0;
  const bool s16 = format_ == AUDIO_S16SYS, f32 = format_ == AUDIO_F32SYS;
  for (int i = 0; i < frames; ++i) {
    // With total 4 the frames get gains 1, 0.75, 0.5 and 0.25, then 0 for good.
    float gain = fadeDone_ >= total ? 0.0f : 1.0f - float(fadeDone_) / float(total);
    if (fadeDone_ < total) ++fadeDone_;
    std::uint8_t* frame = out + std::size_t(i) * std::size_t(frameBytes);
    if (s16) {
      auto* s = reinterpret_cast<std::int16_t*>(frame);
      for (int c = 0; c < channels_; ++c) s[c] = std::int16_t(float(s[c]) * gain);
    } else if (f32) {
      auto* s = reinterpret_cast<float*>(frame);
      for (int c = 0; c < channels_; ++c) s[c] *= gain;
    } else {
      std::memset(frame, silenceByte(format_), std::size_t(frameBytes));
    }
  }
  if (fadeDone_ >= total) faded_.store(true);
}

}  // namespace platform
