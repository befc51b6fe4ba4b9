/*
 * Fills device buffers with music pulled from a VorbisLoop, either read straight into the buffer
 * or passed through an SDL_AudioStream. fill() decides how much to decode, pads the rest with
 * silence and then applies the fade, whose position is kept between calls. Nothing here takes a
 * lock, so the caller must keep fill() from overlapping the calls that change the rate or the
 * fade.
 */
#include "platform/sound/audio_feed.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
constexpr std::size_t kDecodeFrames = 2048;

std::uint8_t silenceByte(SDL_AudioFormat f) { return f == AUDIO_U8 ? 0x80 : 0x00; }
}  // namespace

MusicFeed::MusicFeed(std::unique_ptr<VorbisLoop> loop, SDL_AudioFormat format, int channels,
                     int rate)
    : loop_(std::move(loop)), format_(format), channels_(channels), rate_(rate) {
  if (!loop_ || !loop_->playable()) {
    loop_.reset();
    return;
  }
  makeStream(rate);
}

MusicFeed::~MusicFeed() {
  if (stream_) SDL_FreeAudioStream(stream_);
}

void MusicFeed::makeStream(int rate) {
  if (stream_) SDL_FreeAudioStream(stream_);
  stream_ = nullptr;
  flushed_ = false;
  rate_ = rate;
  if (format_ == AUDIO_S16SYS && channels_ == loop_->channels() && rate == loop_->rate()) {
    decoded_ = {};  // the device takes the file's own frames
    return;
  }
  stream_ = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(loop_->channels()), loop_->rate(), format_,
                               Uint8(channels_), rate);
  if (!stream_) {
    // A null stream_ means the direct path to decodeInto(), so keeping the loop here would send
    // unconverted frames to the device.
    loop_.reset();
    return;
  }
  decoded_.resize(kDecodeFrames * std::size_t(loop_->channels()));
}

void MusicFeed::setRate(int rate) {
  if (loop_ && rate != rate_) makeStream(rate);
}

int MusicFeed::decodeInto(std::uint8_t* out, int len) {
  if (direct()) {
    const int frameBytes = channels_ * 2;
    const std::size_t frames = std::size_t(len / frameBytes);
    return int(loop_->read(reinterpret_cast<std::int16_t*>(out), frames)) * frameBytes;
  }
  const int outFrameBytes = SDL_AUDIO_BITSIZE(format_) / 8 * channels_;
  for (int have = SDL_AudioStreamAvailable(stream_); have < len && !flushed_;
       have = SDL_AudioStreamAvailable(stream_)) {
    // The file's frames that make what is missing, and a few more; never
    // more than kDecodeFrames at a time, so the stream stays small.
    const std::size_t missing = std::size_t((len - have) / std::max(1, outFrameBytes) + 1);
    // Scales device frames to file frames: with 1001 missing at 48000 Hz and a 44100 Hz file, 919
    // + 16 = 935 are read.
    const std::size_t frames = std::clamp<std::size_t>(
        missing * std::size_t(loop_->rate()) / std::size_t(std::max(1, rate_)) + 16, 1,
        kDecodeFrames);
    const std::size_t got = loop_->read(decoded_.data(), frames);
    if (got == 0) {
      SDL_AudioStreamFlush(stream_);  // the music has ended for good: let the rest out
      flushed_ = true;
      break;
    }
    const int bytes = int(got * std::size_t(loop_->channels()) * 2);
    if (SDL_AudioStreamPut(stream_, decoded_.data(), bytes) != 0) {
      // Stops further feeding until makeStream() clears the flag; what the stream already holds
      // can still be fetched below.
      flushed_ = true;
      break;
    }
  }
  // SDL reports an error as -1; as 0 it makes fill() write silence over the whole buffer.
  return std::max(0, SDL_AudioStreamGet(stream_, out, len));
}

void MusicFeed::fill(std::uint8_t* out, int len) {
  // A fade out decodes only the frames it still sounds, so the music
  // comes back from the first frame not heard.
  int want = len;
  // With 100 frames of the fade left at 4 bytes each, 400 bytes are decoded; once the fade is done
  // this is 0 and the decoder keeps its place.
  if (target_ == 0.0f) {
    const int frameBytes = SDL_AUDIO_BITSIZE(format_) / 8 * channels_;
    want = std::min(len, (rampFrames_ - rampDone_) * frameBytes);
  }
  int have = 0;
  if (loop_ && want > 0) have = decodeInto(out, want);
  if (have < len) std::memset(out + have, silenceByte(format_), std::size_t(len - have));
  if (have > 0 && (target_ != 1.0f || gain() != 1.0f)) applyGain(out, have);
}

float MusicFeed::gain() const {
  // Also covers a ramp of 0 frames, which jumps to the target and would otherwise divide by zero.
  if (rampDone_ >= rampFrames_) return target_;
  return from_ + (target_ - from_) * float(rampDone_) / float(rampFrames_);
}

void MusicFeed::startRamp(float to, int frames) {
  // Must come first, since gain() reads the fields set below. A fade out turned round after 10 of
  // 40 frames starts rising from 0.75.
  from_ = gain();
  target_ = to;
  rampFrames_ = std::max(0, frames);
  rampDone_ = 0;
}

void MusicFeed::fadeOut(int frames) { startRamp(0.0f, frames); }
void MusicFeed::fadeIn(int frames) { startRamp(1.0f, frames); }

void MusicFeed::applyGain(std::uint8_t* out, int len) {
  const int sampleBytes = SDL_AUDIO_BITSIZE(format_) / 8;
  const int frameBytes = sampleBytes * channels_;
  const int frames = frameBytes > 0 ? len / frameBytes : 0;
  const bool s16 = format_ == AUDIO_S16SYS, f32 = format_ == AUDIO_F32SYS;
  for (int i = 0; i < frames; ++i) {
    // Taken before the step and once per frame, so channels stay level: a 4-frame fade out gives
    // 1, 0.75, 0.5, 0.25, then 0.
    const float g = gain();
    if (rampDone_ < rampFrames_) ++rampDone_;
    std::uint8_t* frame = out + std::size_t(i) * std::size_t(frameBytes);
    if (s16) {
      auto* s = reinterpret_cast<std::int16_t*>(frame);
      for (int c = 0; c < channels_; ++c) s[c] = std::int16_t(float(s[c]) * g);
    } else if (f32) {
      auto* s = reinterpret_cast<float*>(frame);
      for (int c = 0; c < channels_; ++c) s[c] *= g;
    } else if (g < 1.0f) {
      // Formats without scaling stay silent until the gain is back at full.
      std::memset(frame, silenceByte(format_), std::size_t(frameBytes));
    }
  }
}

}  // namespace platform
