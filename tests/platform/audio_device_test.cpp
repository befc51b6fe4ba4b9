// The game's audio on a real SDL device: the "disk" driver writes every
// mixed sample to a file, so the test hears what a player would.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "audio_test_files.h"
#include "platform/audio.h"
#include "platform/vorbis_loop.h"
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
  };
  // "dummy" opens; a driver that does not exist makes the open fail after init.
  const Case cases[] = {{"dummy", true}, {"dummy", false}, {"no-such-driver", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << (c.music ? " with" : " without") << " music");
    std::filesystem::remove(dir.path() / "data/music.ogg");
    if (c.music) writeMusic(2, 44100, 4410, 0.3);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    platform::Audio audio;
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
}

// The converted samples of one built-in effect, as the mixer holds them.
std::vector<std::int16_t> mixerSamples(const char* name) {
  const assets::Asset* a = assets::find(name);
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(a->begin, int(a->end - a->begin)), 1);
  if (!chunk) return {};
  std::vector<std::int16_t> s(chunk->alen / 2);
  std::memcpy(s.data(), chunk->abuf, s.size() * 2);
  Mix_FreeChunk(chunk);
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
    platform::Audio audio;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0) << "the disk device did not open";
    ASSERT_EQ(rate, 44100);
    ASSERT_EQ(format, AUDIO_S16SYS);
    ASSERT_EQ(channels, 2);
    jingle = mixerSamples("sounds/new.wav");
    click = mixerSamples("sounds/klik.wav");

    audio.music().start();
    std::this_thread::sleep_for(300ms);
    const auto newAt = std::chrono::steady_clock::now();
    audio.sound().play("new");
    std::this_thread::sleep_for(500ms);
    audio.sound().play("klik");  // within the jingle: dropped
    // After the jingle's length, and after the mixer has let it go.
    std::this_thread::sleep_until(newAt + 2372ms + 200ms);
    for (int i = 0; i < 200 && Mix_Playing(0); ++i) std::this_thread::sleep_for(10ms);
    audio.sound().play("klik");
    std::this_thread::sleep_for(500ms);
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

}  // namespace
