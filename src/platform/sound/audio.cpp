#include "platform/sound/audio.h"

#include <SDL.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/sound/alsa_quiet.h"
#include "platform/sound/audio_device.h"
#include "platform/sound/audio_feed.h"
#include "platform/sound/effect_gate.h"
#include "platform/sound/vorbis_loop.h"
#include "ui/error.h"
#include "ui/utf8.h"

namespace platform {

namespace {

constexpr int kDefaultRate = 44100;  // without music
constexpr int kChannels = 2;
constexpr int kFadeMs = 30;
constexpr Uint32 kQuietWaitMs = 250;
// The device's buffer lasts at most this long. SDL's audio thread wakes
// once a buffer, and a click's sound starts with the next buffer, so the
// buffer bounds a click's delay: 2048 frames at 44.1 or 48 kHz bring every
// click's sound to the device within 46 ms (23 ms on average) for about 22
// wake-ups a second. 4096 frames would halve the wake-ups but let a click
// wait up to 93 ms (bench/README.md has the figures).
constexpr int kMaxBufferMicros = 47000;
constexpr char kMusicFile[] = "data/music.ogg";

std::atomic<int> openDevices{0};

std::string lower(std::string_view s) { return ui::utf8::lowerAscii(s); }

bool isEffectAsset(const std::string& name) {
  return name.size() > 10 && name.rfind("sounds/", 0) == 0 &&
         name.compare(name.size() - 4, 4, ".wav") == 0;
}

Uint16 bufferFrames(int rate) {
  int frames = 64;
  while (frames < 16384 &&
         std::int64_t(frames) * 2 * 1'000'000 <= std::int64_t(rate) * kMaxBufferMicros)
    frames *= 2;
  return Uint16(frames);
}

// An effect at the device's rate, 16-bit: mono where the file is (the mix
// plays each sample on both channels, as a conversion to stereo would have
// doubled it), else stereo.
struct Wave {
  std::vector<std::int16_t> samples;
  int channels = kChannels;
};

// A wave file decoded and converted to the device's 16-bit samples at `rate`;
// empty when it cannot be read. The conversion's scratch space is mapped for
// it alone and given back as the converted wave is copied out, so none of it
// stays behind in the heap.
Wave deviceWave(const assets::Asset& a, int rate) {
  SDL_RWops* rw = SDL_RWFromConstMem(a.begin, int(a.end - a.begin));
  if (!rw) return {};
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) return {};
  Wave wave;
  wave.channels = spec.channels == 1 ? 1 : kChannels;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, wave.channels,
                        rate) >= 0) {
    const std::size_t size = std::size_t(len) * std::size_t(std::max(1, cvt.len_mult));
    void* work = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (work != MAP_FAILED) {
      std::memcpy(work, buf, len);
      cvt.buf = static_cast<Uint8*>(work);
      cvt.len = int(len);
      if (SDL_ConvertAudio(&cvt) == 0) {
        std::vector<std::int16_t>& out = wave.samples;
        // Copied out a piece at a time, each piece of the scratch given back
        // once copied: the wave is never held twice (a jingle is 0.4 MB).
        auto* bytes = static_cast<Uint8*>(work);
        const std::size_t used = std::size_t(cvt.len_cvt), piece = std::size_t(1) << 15;
        if (const std::size_t end = (used + piece - 1) / piece * piece; end < size)
          madvise(bytes + end, size - end, MADV_DONTNEED);
        out.reserve(used / 2);
        for (std::size_t at = 0; at < used; at += piece) {
          const auto* from = reinterpret_cast<const std::int16_t*>(bytes + at);
          out.insert(out.end(), from, from + std::min(piece, used - at) / 2);
          madvise(bytes + at, std::min(piece, size - at), MADV_DONTNEED);
        }
      }
      munmap(work, size);
    }
  }
  SDL_FreeWAV(buf);
  return wave;
}

using Waves = std::vector<Wave>;

// What the audio thread mixes. The requests come from the game's thread as
// atomics; the rest is set by the audio thread under the device's lock or
// while the device is closed, and read by the callback, which runs under
// that lock.
struct Mix {
  MusicFeed* feed = nullptr;
  const Waves* waves = nullptr;
  int fadeFrames = kDefaultRate * kFadeMs / 1000;
  std::function<void()> quiet;        // told from the callback when nothing sounds any more
  std::function<void()> effectEnded;  // told from the callback when an effect has ended

  std::atomic<int> request{-1};  // an effect asked for, by its index
  std::atomic<bool> musicWanted{false};
  std::atomic<bool> effectsWanted{true};
  std::atomic<bool> closing{false};

  // The callback's own state.
  bool feedSeen = false, musicOn = false, musicStarted = false;
  int effect = -1;            // the effect that sounds, or -1
  std::size_t effectPos = 0;  // samples of it already played
  bool fading = false;        // the effect fades out over fadeFrames
  int fadeDone = 0;
  bool quietTold = false;

  bool sounding() const { return (feed && feed->playable() && !feed->faded()) || effect >= 0; }

  void fillMusic(std::uint8_t* stream, int len) {
    if (!feed) {
      std::memset(stream, 0, std::size_t(len));
      return;
    }
    const bool want = musicWanted.load() && !closing.load();
    if (!feedSeen) {
      // The music starts at once from its first sample, or waits silent.
      feedSeen = true;
      musicOn = musicStarted = want;
      if (want)
        feed->fadeIn(0);
      else
        feed->fadeOut(0);
    } else if (want != musicOn) {
      musicOn = want;
      if (want) {
        feed->fadeIn(musicStarted ? fadeFrames : 0);  // resumed where it was
        musicStarted = true;
      } else {
        feed->fadeOut(fadeFrames);
      }
    }
    feed->fill(stream, len);
  }

  void fill(std::uint8_t* stream, int len) {
    fillMusic(stream, len);
    const bool effectsOk = effectsWanted.load() && !closing.load();
    const int asked = request.exchange(-1);
    if (asked >= 0 && effectsOk && !fading && waves && std::size_t(asked) < waves->size() &&
        !(*waves)[std::size_t(asked)].samples.empty()) {
      effect = asked;
      effectPos = 0;
    }
    if (effect >= 0 && !effectsOk && !fading) {
      fading = true;
      fadeDone = 0;
    }
    if (effect >= 0) mixEffect(stream, len);
    if (!sounding() && request.load() < 0) {
      if (!quietTold && quiet) quiet();
      quietTold = true;
    } else {
      quietTold = false;
    }
  }

  void mixEffect(std::uint8_t* stream, int len) {
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t frames = std::size_t(len) / (2 * kChannels);
    const Wave& wave = (*waves)[std::size_t(effect)];
    const std::vector<std::int16_t>& s = wave.samples;
    const auto step = std::size_t(wave.channels);
    for (std::size_t f = 0; f < frames && effectPos + step <= s.size(); ++f) {
      float gain = 1.0f;
      if (fading) {
        if (fadeDone >= fadeFrames) {
          effectPos = s.size();
          break;
        }
        gain = 1.0f - float(fadeDone++) / float(fadeFrames);
      }
      for (int c = 0; c < kChannels; ++c) {
        int v = s[effectPos + (step == 1 ? 0 : std::size_t(c))];
        if (fading) v = int(float(v) * gain);
        const int sum = out[f * kChannels + std::size_t(c)] + v;
        out[f * kChannels + std::size_t(c)] = std::int16_t(std::clamp(sum, -32768, 32767));
      }
      effectPos += step;
    }
    if (effectPos + step > s.size()) {  // the effect has ended
      effect = -1;
      fading = false;
      if (effectEnded) effectEnded();
    }
  }
};

void mixCallback(void* mix, Uint8* stream, int len) { static_cast<Mix*>(mix)->fill(stream, len); }

}  // namespace

bool audioDeviceOpen() { return openDevices.load() > 0; }

struct Audio::Impl {
  class Effects : public ui::SoundPlayer {
   public:
    Effects(Impl& impl, EffectGate::Now now) : impl_(impl), gate_(std::move(now)) {}
    void play(const std::string& name) override {
      if (!on_) return;
      const std::string key = lower("sounds/" + name + ".wav");
      const auto& names = impl_.effectNames;
      auto it = std::find(names.begin(), names.end(), key);
      if (it == names.end()) return;
      const std::size_t i = std::size_t(it - names.begin());
      if (!gate_.admit(impl_.effectLengths[i])) return;  // an effect of ours still sounds
      impl_.mix.request.store(int(i));
      impl_.poke();
    }
    void setEnabled(bool on) override {
      if (on == on_) return;
      on_ = on;
      if (!on) gate_.reset();  // what sounded is cut off
      impl_.mix.effectsWanted.store(on);
      impl_.poke([&] { impl_.effectsOn = on; });
    }

   private:
    Impl& impl_;
    bool on_ = true;
    EffectGate gate_;
  };

  class Music : public ui::MusicOutput {
   public:
    explicit Music(Impl& impl) : impl_(impl) {}
    void start() override {
      if (started_) throw ui::Error("Component is buisy");
      started_ = true;
      update();
    }
    void setEnabled(bool on) override {
      if (on == on_) return;
      on_ = on;
      update();
    }

   private:
    void update() {
      impl_.mix.musicWanted.store(started_ && on_);
      impl_.poke([&] {
        impl_.musicStarted = started_;
        impl_.musicOn = on_;
      });
    }
    Impl& impl_;
    bool started_ = false, on_ = true;
  };

  // The effects by name, with their lengths from the waves' headers.
  std::vector<std::string> effectNames;
  std::vector<const assets::Asset*> effectAssets;
  std::vector<std::chrono::nanoseconds> effectLengths;

  Mix mix;
  Effects effects;
  Music music{*this};

  // Between the game's thread and the audio thread.
  std::mutex m;
  std::condition_variable wake, settled, ended;
  std::uint64_t asked = 0, handled = 0;
  std::uint64_t effectsEnded = 0;  // that have ended in the mix
  bool quit = false, quietNews = false;
  bool effectsOn = true, musicOn = true, musicStarted = false;
  std::atomic<bool> musicLoaded{false};
  std::atomic<bool> stopLoading{false};
  // An SDL thread, not a std::thread: SDL keeps per-thread state (its error
  // text) that it frees only for the threads it made itself.
  SDL_Thread* thread = nullptr;

  // The audio thread's own.
  bool subsystem = false;
  SDL_AudioDeviceID device = 0;
  bool paused = true;
  std::unique_ptr<VorbisLoop> loop;  // until the first device takes it
  std::unique_ptr<MusicFeed> feed;
  bool hasMusic = false;
  int musicRate = kDefaultRate;
  Waves waves;
  int wavesRate = 0;

  explicit Impl(EffectGate::Now now) : effects(*this, std::move(now)) {
    for (const assets::Asset& a : assets::all()) {
      std::string name = lower(a.name);
      if (!isEffectAsset(name)) continue;
      effectNames.push_back(name);
      effectAssets.push_back(&a);
      effectLengths.push_back(waveLength(a.bytes()));
    }
    mix.effectEnded = [this] {
      {
        std::lock_guard<std::mutex> lk(m);
        ++effectsEnded;
      }
      ended.notify_all();
    };
    mix.quiet = [this] {
      {
        std::lock_guard<std::mutex> lk(m);
        quietNews = true;
      }
      wake.notify_one();
    };
  }

  ~Impl() {
    if (!thread) return;
    if (!musicLoaded.load()) stopLoading.store(true);
    poke([&] { quit = true; });
    SDL_WaitThread(thread, nullptr);
  }

  void poke(const std::function<void()>& change = {}) {
    {
      std::lock_guard<std::mutex> lk(m);
      if (change) change();
      ++asked;
    }
    wake.notify_one();
  }

  void run();
  void open();
  void close();
  void pauseOrResume();
  bool silentNow();
};

void Audio::Impl::run() {
  loop = std::make_unique<VorbisLoop>(kMusicFile, &stopLoading);
  if (!loop->playable()) loop.reset();
  musicLoaded.store(true);
  hasMusic = loop != nullptr;
  if (loop) musicRate = loop->rate();

  bool wasNeeded = false;
  std::unique_lock<std::mutex> lk(m);
  for (;;) {
    const bool needed = !quit && (effectsOn || (musicOn && musicStarted && hasMusic));
    const bool quitting = quit;
    const std::uint64_t seen = asked;
    quietNews = false;
    lk.unlock();
    // A device that failed to open is tried again only when it is wanted anew.
    if (needed && !device && !wasNeeded) open();
    if (!needed) {
      if (quitting) mix.closing.store(true);
      close();
    }
    wasNeeded = needed;
    pauseOrResume();
    lk.lock();
    handled = seen;
    settled.notify_all();
    if (quit && !device) break;
    wake.wait(lk, [&] { return asked != seen || quietNews || quit; });
  }
}

void Audio::Impl::open() {
  if (!subsystem) {
    quietAlsaReports();
    subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  if (!subsystem) return;
  SDL_AudioSpec want{}, have{};
  want.freq = musicRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = bufferFrames(musicRate);
  want.callback = mixCallback;
  want.userdata = &mix;
  // The mixer always works on 16-bit stereo; the rate is the music's where
  // the device takes it, else the device's own, converted to here.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // silent for good: stop SDL's device watching too
    subsystem = false;
    return;
  }
  ++openDevices;
  paused = true;  // a device opens paused: the callback does not run yet
  const int rate = have.freq > 0 ? have.freq : musicRate;
  Waves converted;
  if (wavesRate != rate)
    for (const assets::Asset* a : effectAssets) converted.push_back(deviceWave(*a, rate));
  if (loop)
    feed = std::make_unique<MusicFeed>(std::move(loop), AUDIO_S16SYS, kChannels, rate);
  else if (feed)
    feed->setRate(rate);
  SDL_LockAudioDevice(device);
  if (wavesRate != rate) {
    waves.swap(converted);
    wavesRate = rate;
  }
  mix.feed = feed.get();
  mix.waves = &waves;
  mix.fadeFrames = std::max(1, rate * kFadeMs / 1000);
  mix.request.store(-1);  // what was asked while there was no device is not played late
  mix.effect = -1;
  mix.fading = false;
  mix.quietTold = false;
  SDL_UnlockAudioDevice(device);
}

bool Audio::Impl::silentNow() {
  SDL_LockAudioDevice(device);
  const bool silent = !mix.sounding();
  SDL_UnlockAudioDevice(device);
  return silent;
}

void Audio::Impl::close() {
  if (!device) return;
  if (!paused) {
    // The switches or the closing have started the fades; let them end so
    // closing cuts nothing off into a click.
    const Uint32 until = SDL_GetTicks() + kQuietWaitMs;
    while (!silentNow() && !SDL_TICKS_PASSED(SDL_GetTicks(), until)) SDL_Delay(5);
  }
  SDL_CloseAudioDevice(device);  // the callback has run for the last time
  --openDevices;
  device = 0;
  paused = true;
  mix.effect = -1;
  mix.fading = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem = false;
}

void Audio::Impl::pauseOrResume() {
  if (!device) return;
  SDL_LockAudioDevice(device);
  const bool wanted = mix.sounding() || mix.request.load() >= 0 ||
                      (mix.musicWanted.load() && feed && feed->playable());
  SDL_UnlockAudioDevice(device);
  // A request made after the look above pokes this thread again.
  if (wanted == paused) {
    paused = !wanted;
    SDL_PauseAudioDevice(device, paused ? 1 : 0);
  }
}

Audio::Audio(EffectGate::Now now) : impl_(std::make_unique<Impl>(std::move(now))) {}
Audio::~Audio() = default;

void Audio::begin() {
  Impl& p = *impl_;
  if (p.thread) return;
  // Sound devices coming and going are nothing the window handles.
  SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
  SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
  p.poke();  // settle() waits for the thread's first round
  p.thread = SDL_CreateThread(
      [](void* impl) {
        static_cast<Impl*>(impl)->run();
        return 0;
      },
      "tiberlund-audio", &p);
  // Without a thread the game is silent, as without a device.
}

bool Audio::settle(std::chrono::milliseconds timeout) {
  Impl& p = *impl_;
  if (!p.thread) return false;
  std::unique_lock<std::mutex> lk(p.m);
  return p.settled.wait_for(lk, timeout, [&] { return p.handled == p.asked; });
}

bool Audio::effectsEnded(std::uint64_t count, std::chrono::milliseconds timeout) {
  Impl& p = *impl_;
  std::unique_lock<std::mutex> lk(p.m);
  return p.ended.wait_for(lk, timeout, [&] { return p.effectsEnded >= count; });
}

ui::SoundPlayer& Audio::sound() { return impl_->effects; }
ui::MusicOutput& Audio::music() { return impl_->music; }

}  // namespace platform
