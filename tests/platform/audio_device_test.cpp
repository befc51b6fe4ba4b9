// The game's audio on a real SDL device: the "disk" driver writes every
// mixed sample to a file, so the test hears what a player would.
#include "platform/sound/audio_device.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "audio_test_files.h"
#include "platform/sound/audio.h"
#include "platform/sound/vorbis_loop.h"
#include "ui/error.h"

namespace {

using namespace std::chrono_literals;
using audio_test::ScratchDir;

// Runs the test in a scratch working directory (the music is "data/music.ogg"
// relative to it) with the audio driver it names, and puts both back after.
class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    std::filesystem::create_directory(dir.path() / "data");
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    if (const char* d = std::getenv("SDL_AUDIODRIVER")) oldDriver = d;
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd);
    if (oldDriver)
      setenv("SDL_AUDIODRIVER", oldDriver->c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  void writeMusic(int channels, int rate, int frames, double amplitude) {
    ASSERT_TRUE(audio_test::writeOgg(dir.path() / "data/music.ogg", channels, rate,
                                     audio_test::sine(channels, rate, frames, 441.0, amplitude)));
  }
  ScratchDir dir;
  std::filesystem::path oldCwd;
  std::optional<std::string> oldDriver;
};

TEST_F(AudioDevice, WithOrWithoutADeviceNothingIsReportedButASecondStart) {
  struct Case {
    const char* driver;
    bool music;
    bool opens;
  };
  // "dummy" opens; a driver that does not exist makes the open fail after init.
  const Case cases[] = {
      {"dummy", true, true}, {"dummy", false, true}, {"no-such-driver", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << (c.music ? " with" : " without") << " music");
    std::filesystem::remove(dir.path() / "data/music.ogg");
    if (c.music) writeMusic(2, 44100, 4410, 0.3);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    platform::Audio audio;
    audio.begin();
    ASSERT_TRUE(audio.settle(5s));
    EXPECT_EQ(platform::audioDeviceOpen(), c.opens);
    EXPECT_NO_THROW(audio.sound().play("new"));
    EXPECT_NO_THROW(audio.sound().play("KLIK"));
    EXPECT_NO_THROW(audio.sound().play("no such effect"));
    EXPECT_NO_THROW(audio.music().start());
    try {
      audio.music().start();
      ADD_FAILURE() << "a second start went through";
    } catch (const ui::Error& e) {
      EXPECT_STREQ(e.what(), "Component is buisy");
    }
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio subsystem is put back";
  EXPECT_FALSE(platform::audioDeviceOpen());
}

// One built-in effect as the device plays it: decoded and converted by SDL
// to 16-bit stereo at 44100 Hz.
std::vector<std::int16_t> deviceSamples(const char* name) {
  const assets::Asset* a = assets::find(name);
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(a->begin, int(a->end - a->begin)), 1, &spec, &buf, &len))
    return {};
  SDL_AudioCVT cvt;
  std::vector<Uint8> work;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, 44100) >= 0) {
    work.resize(std::size_t(len) * std::size_t(std::max(1, cvt.len_mult)));
    std::memcpy(work.data(), buf, len);
    cvt.buf = work.data();
    cvt.len = int(len);
    if (SDL_ConvertAudio(&cvt) != 0) cvt.len_cvt = 0;
    work.resize(std::size_t(cvt.len_cvt));
  }
  SDL_FreeWAV(buf);
  std::vector<std::int16_t> s(work.size() / 2);
  std::memcpy(s.data(), work.data(), s.size() * 2);
  return s;
}

std::int16_t clip(int v) { return std::int16_t(std::clamp(v, -32768, 32767)); }

TEST_F(AudioDevice, PlaysTheJingleThenTheClickOverTheMusicFromItsStart) {
  for (const char* n : {"sounds/new.wav", "sounds/klik.wav"})
    if (!assets::find(n))
      GTEST_SKIP() << n << " is not built into the program yet (assets/sounds/)";
  // 0.3 s of music at the device's own format, so what was mixed can be
  // taken apart sample by sample; it loops about ten times meanwhile.
  writeMusic(2, 44100, 13230, 0.25);
  const auto raw = dir.path() / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);

  std::vector<std::int16_t> jingle, click;
  {
    // The clock by which an effect still sounds is the test's: the click
    // during the jingle and the one after it are so by that clock, however
    // late the device's thread runs.
    std::atomic<std::int64_t> nowMs{0};
    platform::Audio audio([&] {
      return platform::EffectGate::Clock::time_point(std::chrono::milliseconds(nowMs.load()));
    });
    audio.begin();
    ASSERT_TRUE(audio.settle(5s));
    ASSERT_TRUE(platform::audioDeviceOpen()) << "the disk device did not open";
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
    jingle = deviceSamples("sounds/new.wav");
    click = deviceSamples("sounds/klik.wav");

    audio.music().start();
    ASSERT_TRUE(audio.settle(5s));
    std::this_thread::sleep_for(300ms);  // some music alone first
    audio.sound().play("new");
    nowMs += 500;
    audio.sound().play("klik");  // within the jingle: dropped
    // Once the jingle has ended in the mix, and by the clock after its
    // length (2.37 s).
    ASSERT_TRUE(audio.effectsEnded(1, 20s)) << "the jingle did not end";
    nowMs += 2500;
    audio.sound().play("klik");
    ASSERT_TRUE(audio.effectsEnded(2, 20s)) << "the click did not end";
    std::this_thread::sleep_for(500ms);  // some music after it
  }
  ASSERT_FALSE(jingle.empty());
  ASSERT_FALSE(click.empty());

  const std::string bytes = audio_test::readBytes(raw);
  std::vector<std::int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);

  // The music starts at the first sound of all; before it, silence.
  std::size_t ms = 0;
  while (ms < out.size() && out[ms] == 0) ++ms;
  ms -= ms % 2;
  ASSERT_LT(ms, out.size());
  platform::VorbisLoop music("data/music.ogg");
  std::vector<std::int16_t> expect(out.size() - ms);
  ASSERT_EQ(music.read(expect.data(), expect.size() / 2), expect.size() / 2);

  // What is left after taking the music away is the effects alone; where
  // the sum clipped, the output is the clipped sum.
  auto residual = [&](std::size_t i) { return int(out[i]) - expect[i - ms]; };
  // An effect may open with silence of its own: its start is where its
  // first sound is, less that silence.
  auto lead = [](const std::vector<std::int16_t>& s) {
    return std::size_t(std::find_if(s.begin(), s.end(), [](int v) { return v != 0; }) - s.begin());
  };
  std::size_t ns = ms;
  while (ns < out.size() && residual(ns) == 0) ++ns;
  ASSERT_GE(ns, ms + lead(jingle));
  ns -= lead(jingle);
  ASSERT_LT(ns + jingle.size(), out.size()) << "no jingle in the output";
  std::size_t bad = 0;
  for (std::size_t k = 0; k < jingle.size(); ++k)
    bad += out[ns + k] != clip(expect[ns + k - ms] + jingle[k]);
  EXPECT_EQ(bad, 0u) << "the jingle, whole and alone: the click during it was dropped";

  std::size_t ks = ns + jingle.size();
  while (ks < out.size() && residual(ks) == 0) ++ks;
  ks -= lead(click);
  ASSERT_LT(ks + click.size(), out.size()) << "no click after the jingle";
  bad = 0;
  for (std::size_t k = 0; k < click.size(); ++k)
    bad += out[ks + k] != clip(expect[ks + k - ms] + click[k]);
  EXPECT_EQ(bad, 0u) << "the click";
  EXPECT_GT(ks - ns, jingle.size()) << "the click comes after the jingle has ended";
  EXPECT_GT(ns - ms, 44100u / 10 * 2) << "music alone before the jingle";

  // Some music was left to fade after the click, and it ends in silence.
  for (std::size_t i = ks + click.size(); i < ks + click.size() + 2000; ++i)
    ASSERT_EQ(residual(i), 0) << i;
  EXPECT_EQ(out.back(), 0);
}

TEST_F(AudioDevice, ClosingDuringAnEffectFadesItToSilence) {
  if (!assets::find("sounds/new.wav"))
    GTEST_SKIP() << "sounds/new.wav is not built into the program yet (assets/sounds/)";
  const auto raw = dir.path() / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  std::vector<std::int16_t> jingle;
  {
    platform::Audio audio;  // no music file: the jingle alone
    audio.begin();
    ASSERT_TRUE(audio.settle(5s));
    ASSERT_TRUE(platform::audioDeviceOpen()) << "the disk device did not open";
    jingle = deviceSamples("sounds/new.wav");
    audio.sound().play("new");
    std::this_thread::sleep_for(600ms);  // the jingle is about 2.4 s long
  }
  const std::string bytes = audio_test::readBytes(raw);
  std::vector<std::int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  ASSERT_FALSE(jingle.empty());

  auto first = [](const std::vector<std::int16_t>& s) {
    return std::size_t(std::find_if(s.begin(), s.end(), [](int v) { return v != 0; }) - s.begin());
  };
  ASSERT_LT(first(out), out.size()) << "nothing sounded";
  ASSERT_GE(first(out), first(jingle));
  const std::size_t start = first(out) - first(jingle);
  std::size_t end = out.size();
  while (end > start && out[end - 1] == 0) --end;
  ASSERT_LT(end - start, jingle.size()) << "closing let the whole jingle play out";
  EXPECT_GT(end - start, 44100u * 2 / 4) << "the jingle was cut before closing";

  // Faded, never louder than the jingle itself, and near silence at the end:
  // the last 5 ms of the 30 ms fade are at most a third of the jingle.
  std::size_t louder = 0;
  for (std::size_t i = start; i < end; ++i)
    louder += std::abs(int(out[i])) > std::abs(int(jingle[i - start]));
  EXPECT_EQ(louder, 0u);
  int outPeak = 0, jinglePeak = 0;
  for (std::size_t i = end - 441 * 2; i < end; ++i) {
    outPeak = std::max(outPeak, std::abs(int(out[i])));
    jinglePeak = std::max(jinglePeak, std::abs(int(jingle[i - start])));
  }
  ASSERT_GT(jinglePeak, 1000) << "the jingle is too quiet here to hear a fade";
  EXPECT_LE(outPeak, jinglePeak / 3 + 1);
}

// Samples of a file written by the disk driver.
std::vector<std::int16_t> diskSamples(const std::filesystem::path& raw) {
  const std::string bytes = audio_test::readBytes(raw);
  std::vector<std::int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// The first frame at or after `from` where `frames` frames of silence begin.
std::size_t silenceAt(const std::vector<std::int16_t>& s, std::size_t from, std::size_t frames) {
  std::size_t run = 0;
  for (std::size_t f = from; f < s.size() / 2; ++f) {
    run = s[2 * f] == 0 && s[2 * f + 1] == 0 ? run + 1 : 0;
    if (run == frames) return f + 1 - frames;
  }
  return s.size() / 2;
}

std::size_t soundAt(const std::vector<std::int16_t>& s, std::size_t from) {
  std::size_t f = from;
  while (f < s.size() / 2 && s[2 * f] == 0 && s[2 * f + 1] == 0) ++f;
  return f;
}

TEST_F(AudioDevice, MusicSwitchedOffFallsSilentAndComesBackWhereItStopped) {
  // Noise, so that every stretch of the music is unlike any other and where
  // it stands can be found in what was played.
  std::vector<std::int16_t> noise(44100 * 3 * 2);
  std::uint32_t seed = 7;
  for (auto& v : noise) v = std::int16_t(int((seed = seed * 1664525u + 1013904223u) >> 19) - 4096);
  ASSERT_TRUE(audio_test::writeOgg(dir.path() / "data/music.ogg", 2, 44100, noise));
  const auto raw = dir.path() / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  {
    platform::Audio audio;
    audio.begin();
    ASSERT_TRUE(audio.settle(5s));
    ASSERT_TRUE(platform::audioDeviceOpen()) << "the disk device did not open";
    audio.music().start();
    std::this_thread::sleep_for(400ms);
    audio.music().setEnabled(false);
    ASSERT_TRUE(audio.settle(5s));
    EXPECT_TRUE(platform::audioDeviceOpen()) << "the effects still want the device";
    std::this_thread::sleep_for(500ms);
    audio.music().setEnabled(true);
    ASSERT_TRUE(audio.settle(5s));
    std::this_thread::sleep_for(400ms);
  }
  const auto out = diskSamples(raw);
  platform::VorbisLoop music("data/music.ogg");
  std::vector<std::int16_t> expect(44100 * 6 * 2);
  ASSERT_EQ(music.read(expect.data(), expect.size() / 2), expect.size() / 2);
  const std::size_t fade = 44100 * 30 / 1000;

  const std::size_t start = soundAt(out, 0);
  const std::size_t gap = silenceAt(out, start, 44100 / 5);
  const std::size_t back = soundAt(out, gap);
  ASSERT_LT(back, out.size() / 2) << "the music never came back";
  EXPECT_GT(back - gap, 44100u * 3 / 10) << "silence follows when the music is off";
  ASSERT_GT(gap - start, fade + 44100 / 10);
  std::size_t bad = 0;
  for (std::size_t i = 0; i < 2 * (gap - start - fade - 50); ++i)
    bad += out[2 * start + i] != expect[i];
  EXPECT_EQ(bad, 0u) << "the music up to the switch, from its first sample";

  // Past the fade-in, the music as it goes on from where it stopped: the
  // first frame not heard before the silence, not its start.
  const std::size_t probe = back + fade + 500, stopped = gap - start;
  ASSERT_LT(probe + 44100 / 5, out.size() / 2);
  std::size_t found = expect.size();
  for (std::size_t k = 0; k + 64 <= expect.size() / 2 && found == expect.size(); ++k)
    if (std::equal(out.begin() + std::ptrdiff_t(2 * probe),
                   out.begin() + std::ptrdiff_t(2 * probe + 128),
                   expect.begin() + std::ptrdiff_t(2 * k)))
      found = k;
  ASSERT_LT(found, expect.size()) << "what plays after the silence is not the music";
  const std::size_t resumedAt = found - (probe - back);
  EXPECT_GE(resumedAt + 5, stopped) << "frames heard before the silence came again";
  EXPECT_LT(resumedAt, stopped + 50) << "frames were skipped, or it began again";
  bad = 0;
  for (std::size_t i = 0; i < 2 * (44100 / 5); ++i)
    bad += out[2 * probe + i] != expect[2 * found + i];
  EXPECT_EQ(bad, 0u);
}

TEST_F(AudioDevice, EffectsSwitchedOffDropEveryRequestUntilSwitchedOn) {
  if (!assets::find("sounds/new.wav"))
    GTEST_SKIP() << "sounds/new.wav is not built into the program yet (assets/sounds/)";
  // The music keeps the device open; the effects are what is left without it.
  writeMusic(2, 44100, 13230, 0.25);
  const auto raw = dir.path() / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  std::vector<std::int16_t> jingle;
  {
    platform::Audio audio;
    audio.begin();
    ASSERT_TRUE(audio.settle(5s));
    ASSERT_TRUE(platform::audioDeviceOpen()) << "the disk device did not open";
    jingle = deviceSamples("sounds/new.wav");
    audio.music().start();
    audio.sound().setEnabled(false);
    audio.sound().play("new");
    std::this_thread::sleep_for(300ms);
    audio.sound().play("klik");
    std::this_thread::sleep_for(200ms);
    audio.sound().setEnabled(true);
    audio.sound().play("new");  // nothing dropped earlier holds it back
    std::this_thread::sleep_for(500ms);
  }
  const auto out = diskSamples(raw);
  const std::size_t ms = soundAt(out, 0);
  ASSERT_LT(ms, out.size() / 2) << "nothing sounded";
  platform::VorbisLoop music("data/music.ogg");
  std::vector<std::int16_t> expect(out.size() - 2 * ms);
  ASSERT_EQ(music.read(expect.data(), expect.size() / 2), expect.size() / 2);
  const std::size_t lead = std::size_t(
      std::find_if(jingle.begin(), jingle.end(), [](int v) { return v != 0; }) - jingle.begin());
  std::size_t ns = 2 * ms;
  while (ns < out.size() && out[ns] == expect[ns - 2 * ms]) ++ns;
  ASSERT_LT(ns, out.size()) << "no effect sounded at all";
  ASSERT_GE(ns, 2 * ms + lead);
  ns -= lead;
  EXPECT_GT(ns - 2 * ms, 2u * 44100 * 4 / 10)
      << "a request made while the effects were off sounded";
  ASSERT_LT(ns + 2 * 44100 / 5, out.size());
  std::size_t bad = 0;
  for (std::size_t k = 0; k < 2 * 44100 / 5; ++k)
    bad += out[ns + k] != clip(expect[ns + k - 2 * ms] + jingle[k]);
  EXPECT_EQ(bad, 0u) << "the jingle asked for once the effects were on";
}

TEST_F(AudioDevice, NoDeviceStaysOpenWhileMusicAndEffectsAreBothOff) {
  writeMusic(2, 44100, 44100, 0.3);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::Audio audio;
  audio.begin();
  audio.music().start();
  struct Step {
    bool music;  // true: the music switch, false: the effects switch
    bool on;
    bool open;  // whether a device is open afterwards
  };
  const Step steps[] = {{true, false, true},  {false, false, false}, {true, true, true},
                        {true, false, false}, {false, true, true},   {false, false, false}};
  ASSERT_TRUE(audio.settle(5s));
  ASSERT_TRUE(platform::audioDeviceOpen());
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << ++n);
    if (s.music)
      audio.music().setEnabled(s.on);
    else
      audio.sound().setEnabled(s.on);
    ASSERT_TRUE(audio.settle(5s));
    EXPECT_EQ(platform::audioDeviceOpen(), s.open);
    if (!s.open) {
      EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio is stopped as well";
    }
  }
}

}  // namespace
