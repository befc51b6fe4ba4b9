#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cctype>
#include <chrono>
#include <map>
#include <string>

#include "assets/assets.h"
#include "platform/audio_feed.h"
#include "platform/effect_gate.h"
#include "platform/vorbis_loop.h"
#include "ui/error.h"

namespace platform {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr int kFadeMs = 30;
constexpr char kMusicFile[] = "data/music.ogg";

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool isEffectAsset(const std::string& name) {
  return name.size() > 10 && name.rfind("sounds/", 0) == 0 &&
         name.compare(name.size() - 4, 4, ".wav") == 0;
}

struct Device {
  bool open = false;
  int rate = 0;
  Uint16 format = 0;
  int channels = 0;
};

class Effects : public ui::SoundPlayer {
 public:
  explicit Effects(const Device& device) : device_(device) {
    for (const assets::Asset& a : assets::all()) {
      std::string name = lower(a.name);
      if (!isEffectAsset(name)) continue;
      Effect e;
      e.length = waveLength(a.bytes());
      if (device_.open) {
        SDL_RWops* rw = SDL_RWFromConstMem(a.begin, int(a.end - a.begin));
        if (rw) e.chunk = Mix_LoadWAV_RW(rw, 1);
      }
      effects_[name] = e;
    }
  }
  ~Effects() override { freeChunks(); }

  void play(const std::string& name) override {
    auto it = effects_.find(lower("sounds/" + name + ".wav"));
    if (it == effects_.end()) return;
    if (!gate_.admit(it->second.length)) return;  // an effect of ours still sounds
    if (it->second.chunk) Mix_PlayChannel(0, it->second.chunk, 0);
  }

  // Before the device closes.
  void freeChunks() {
    for (auto& [name, e] : effects_) {
      if (e.chunk) Mix_FreeChunk(e.chunk);
      e.chunk = nullptr;
    }
  }

 private:
  struct Effect {
    Mix_Chunk* chunk = nullptr;
    std::chrono::nanoseconds length{};
  };
  const Device& device_;
  std::map<std::string, Effect> effects_;
  EffectGate gate_;
};

void musicHook(void* feed, Uint8* stream, int len) {
  static_cast<MusicFeed*>(feed)->fill(stream, len);
}

class Music : public ui::MusicOutput {
 public:
  explicit Music(const Device& device) : device_(device) {}

  void start() override {
    if (started_) throw ui::Error("Component is buisy");
    started_ = true;
    if (!device_.open) return;
    feed_ = std::make_unique<MusicFeed>(std::make_unique<VorbisLoop>(kMusicFile), device_.format,
                                        device_.channels, device_.rate);
    Mix_HookMusic(musicHook, feed_.get());
  }

  MusicFeed* feed() { return feed_.get(); }

  // Before the device closes; the audio thread no longer sees the feed after this.
  void unhook() {
    if (feed_) Mix_HookMusic(nullptr, nullptr);
  }

 private:
  const Device& device_;
  bool started_ = false;
  std::unique_ptr<MusicFeed> feed_;
};

}  // namespace

struct Audio::Impl {
  bool subsystem = false;
  Device device;
  std::unique_ptr<Effects> effects;
  std::unique_ptr<Music> music;

  Impl() {
    subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (subsystem && Mix_OpenAudio(kRate, AUDIO_S16SYS, kChannels, kBufferFrames) == 0) {
      int rate = 0, channels = 0;
      Uint16 format = 0;
      if (Mix_QuerySpec(&rate, &format, &channels) != 0) {
        device = {true, rate, format, channels};
        Mix_AllocateChannels(1);
      } else {
        Mix_CloseAudio();
      }
    }
    effects = std::make_unique<Effects>(device);
    music = std::make_unique<Music>(device);
  }

  ~Impl() {
    if (device.open) {
      // A short fade of both, so closing cuts nothing off into a click.
      MusicFeed* feed = music->feed();
      if (feed) feed->fadeOut(device.rate * kFadeMs / 1000);
      Mix_FadeOutChannel(-1, kFadeMs);
      const Uint32 until = SDL_GetTicks() + 250;
      while (((feed && !feed->faded()) || Mix_Playing(-1) > 0) &&
             !SDL_TICKS_PASSED(SDL_GetTicks(), until))
        SDL_Delay(5);
      music->unhook();
      Mix_HaltChannel(-1);
      effects->freeChunks();
      Mix_CloseAudio();
    }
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
