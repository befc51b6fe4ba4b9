/*
 * Plays the game's sound effects and its music through one SDL device. Effects decodes the wave
 * files once and Music makes the feed; both hand pointers to one Mix, whose fill SDL calls on its
 * audio thread to lay the current effect over the music. Without a device both players still exist
 * and take calls, but nothing sounds. Closing fades both out before the device goes.
 */
#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/audio_device.h"
#include "platform/audio_feed.h"
#include "platform/effect_gate.h"
#include "platform/vorbis_loop.h"
#include "ui/error.h"
#include "ui/utf8.h"

namespace platform {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;
// 30 ms: 44100 * 30 / 1000 = 1323 frames.
constexpr int kFadeFrames = kRate * 30 / 1000;
constexpr Uint32 kQuietWaitMs = 250;
constexpr char kMusicFile[] = "data/music.ogg";

std::atomic<int> openDevices{0};

std::string lower(std::string_view s) { return ui::utf8::lowerAscii(s); }

// Expects a lower-case name. The length is tested first so that size() - 4 cannot wrap on a short
// one.
bool isEffectAsset(const std::string& name) {
  return name.size() > 10 && name.rfind("sounds/", 0) == 0 &&
         name.compare(name.size() - 4, 4, ".wav") == 0;
}

// A wave file decoded and converted once to the device's 16-bit stereo at
// 44100 Hz; empty when it cannot be read.
std::vector<std::int16_t> deviceSamples(const assets::Asset& a) {
  SDL_RWops* rw = SDL_RWFromConstMem(a.begin, int(a.end - a.begin));
  if (!rw) return {};
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The argument 1 makes SDL close rw itself, also when loading fails.
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) return {};
  std::vector<std::int16_t> out;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, kChannels,
                        kRate) >= 0) {
    // SDL_ConvertAudio works in place, so the buffer must hold the largest stage: 1000 bytes with
    // a len_mult of 4 need 4000.
    std::vector<Uint8> work(std::size_t(len) * std::size_t(std::max(1, cvt.len_mult)));
    std::memcpy(work.data(), buf, len);
    cvt.buf = work.data();
    cvt.len = int(len);
    if (SDL_ConvertAudio(&cvt) == 0) {
      out.resize(std::size_t(cvt.len_cvt) / 2);
      std::memcpy(out.data(), work.data(), out.size() * 2);
    }
  }
  SDL_FreeWAV(buf);
  return out;
}

// What the audio thread mixes. Written by the game's thread only under the
// device's lock; read by the callback, which runs under that lock.
struct Mix {
  // Neither this pointer nor the next one owns its target: the feed belongs to Music, the samples
  // to Effects.
  MusicFeed* feed = nullptr;
  const std::vector<std::int16_t>* effect = nullptr;
  std::size_t effectPos = 0;  // samples of the effect already played
  bool fading = false;        // the effect fades out over kFadeFrames
  int fadeDone = 0;

  void fill(std::uint8_t* stream, int len) {
    // SDL2 hands over a buffer with undefined contents, so it is filled in full before the effect
    // is added to it.
    if (feed)
      feed->fill(stream, len);
    else
      std::memset(stream, 0, std::size_t(len));
    if (!effect) return;
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    // A frame is 4 bytes, two 16-bit samples: 4096 bytes make 1024 frames.
    const std::size_t frames = std::size_t(len) / (2 * kChannels);
    const std::vector<std::int16_t>& s = *effect;
    for (std::size_t f = 0; f < frames && effectPos + kChannels <= s.size(); ++f) {
      float gain = 1.0f;
      if (fading) {
        if (fadeDone >= kFadeFrames) {
          // Moving to the end makes the check after the loop drop the effect, which is what the
          // wait in ~Impl looks for.
          effectPos = s.size();
          break;
        }
        gain = 1.0f - float(fadeDone++) / float(kFadeFrames);
      }
      for (int c = 0; c < kChannels; ++c) {
        int v = s[effectPos++];
        if (fading) v = int(float(v) * gain);
        // Summed as int and then clamped: 30000 + 10000 gives 32767 instead of wrapping to a
        // negative sample.
        const int sum = out[f * kChannels + std::size_t(c)] + v;
        out[f * kChannels + std::size_t(c)] = std::int16_t(std::clamp(sum, -32768, 32767));
      }
    }
    if (effectPos + kChannels > s.size()) effect = nullptr;  // the effect has ended
  }
};

void mixCallback(void* mix, Uint8* stream, int len) { static_cast<Mix*>(mix)->fill(stream, len); }

class Effects : public ui::SoundPlayer {
 public:
  Effects(SDL_AudioDeviceID device, Mix& mix) : device_(device), mix_(mix) {
    for (const assets::Asset& a : assets::all()) {
      std::string name = lower(a.name);
      if (!isEffectAsset(name)) continue;
      Effect e;
      // Taken from the file's bytes, not from the samples, so play() has a length for the gate
      // without a device too.
      e.length = waveLength(a.bytes());
      if (device_) e.samples = deviceSamples(a);
      effects_[name] = std::move(e);
    }
  }

  void play(const std::string& name) override {
    auto it = effects_.find(lower("sounds/" + name + ".wav"));
    if (it == effects_.end()) return;
    if (!gate_.admit(it->second.length)) return;  // an effect of ours still sounds
    if (!device_ || it->second.samples.empty()) return;
    // Under the lock the callback cannot meet the new effect with the old position. Once the
    // closing fade has begun, the effect is left as it is.
    SDL_LockAudioDevice(device_);
    if (!mix_.fading) {
      mix_.effect = &it->second.samples;
      mix_.effectPos = 0;
    }
    SDL_UnlockAudioDevice(device_);
  }

 private:
  struct Effect {
    std::vector<std::int16_t> samples;
    std::chrono::nanoseconds length{};
  };
  SDL_AudioDeviceID device_;
  Mix& mix_;
  std::map<std::string, Effect> effects_;
  EffectGate gate_;
};

class Music : public ui::MusicOutput {
 public:
  Music(SDL_AudioDeviceID device, Mix& mix) : device_(device), mix_(mix) {}

  void start() override {
    // started_ stays set, so a second start throws, with or without a device.
    if (started_) throw ui::Error("Component is buisy");
    started_ = true;
    if (!device_) return;
    // Built before the lock is taken, so the callback is not held up meanwhile.
    feed_ = std::make_unique<MusicFeed>(std::make_unique<VorbisLoop>(kMusicFile), AUDIO_S16SYS,
                                        kChannels, kRate);
    SDL_LockAudioDevice(device_);
    mix_.feed = feed_.get();
    SDL_UnlockAudioDevice(device_);
  }

  // Null until start() has run with a device open.
  MusicFeed* feed() { return feed_.get(); }

 private:
  SDL_AudioDeviceID device_;
  Mix& mix_;
  bool started_ = false;
  std::unique_ptr<MusicFeed> feed_;
};

}  // namespace

bool audioDeviceOpen() { return openDevices.load() > 0; }

struct Audio::Impl {
  bool subsystem = false;
  SDL_AudioDeviceID device = 0;
  // SDL keeps this address as the callback's userdata, so it must stay put until the device is
  // closed.
  Mix mix;
  std::unique_ptr<Effects> effects;
  std::unique_ptr<Music> music;

  Impl() {
    subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (subsystem) {
      SDL_AudioSpec want{}, have{};
      want.freq = kRate;
      want.format = AUDIO_S16SYS;
      want.channels = kChannels;
      want.samples = kBufferFrames;
      want.callback = mixCallback;
      want.userdata = &mix;
      // No changes allowed: SDL converts to whatever the hardware takes, so
      // the callback always mixes 16-bit stereo at 44100 Hz.
      device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device) ++openDevices;
    }
    effects = std::make_unique<Effects>(device, mix);
    music = std::make_unique<Music>(device, mix);
    // SDL opens a device paused; the callback starts only now, with both players built.
    if (device) SDL_PauseAudioDevice(device, 0);
  }

  ~Impl() {
    if (device) {
      // A short fade of both, so closing cuts nothing off into a click.
      MusicFeed* feed = music->feed();
      SDL_LockAudioDevice(device);
      if (feed) feed->fadeOut(kFadeFrames);
      mix.fading = true;
      SDL_UnlockAudioDevice(device);
      // The wait gives up after 250 ms even if the callback has stalled. An effect normally needs
      // two callbacks, as its 1323 frames of fade run past one buffer of 1024.
      const Uint32 until = SDL_GetTicks() + kQuietWaitMs;
      for (;;) {
        SDL_LockAudioDevice(device);
        const bool quiet = (!mix.feed || mix.feed->faded()) && !mix.effect;
        SDL_UnlockAudioDevice(device);
        // SDL_TICKS_PASSED still compares correctly when the 32-bit tick counter wraps round.
        if (quiet || SDL_TICKS_PASSED(SDL_GetTicks(), until)) break;
        SDL_Delay(5);
      }
      SDL_CloseAudioDevice(device);  // the callback has run for the last time
      --openDevices;
    }
    // Freed only after the device is closed, since the callback reads the feed and the samples
    // through mix.
    music.reset();
    effects.reset();
    if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

Audio::Audio() : impl_(std::make_unique<Impl>()) {}
Audio::~Audio() = default;

ui::SoundPlayer& Audio::sound() { return *impl_->effects; }
ui::MusicOutput& Audio::music() { return *impl_->music; }

}  // namespace platform
