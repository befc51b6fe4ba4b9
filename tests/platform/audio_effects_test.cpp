// The sound effects' yielding rule, driven by a clock the test moves, and
// the lengths of the waves that decide it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/sound/effect_gate.h"

namespace {

using namespace std::chrono_literals;
using platform::EffectGate;
using platform::waveLength;

struct ManualClock {
  EffectGate::Clock::time_point t{std::chrono::hours(1)};
  EffectGate::Now now() {
    return [this] { return t; };
  }
};

TEST(EffectGate, DropsRequestsWhileAnEffectSoundsAndAdmitsAfterIt) {
  ManualClock clock;
  EffectGate gate(clock.now());
  EXPECT_TRUE(gate.admit(2372ms));  // the jingle of a new game
  clock.t += 1ms;
  EXPECT_FALSE(gate.admit(69ms));  // a jump right after it: no click
  clock.t += 2370ms;               // 1 ms before the jingle ends
  EXPECT_FALSE(gate.admit(69ms));
  clock.t += 1ms;  // it has ended
  EXPECT_TRUE(gate.admit(69ms));
  // The dropped requests did not extend anything: the click alone counts now.
  clock.t += 68ms;
  EXPECT_FALSE(gate.admit(2357ms));
  clock.t += 1ms;
  EXPECT_TRUE(gate.admit(2357ms));
}

TEST(EffectGate, FirstRequestPlaysWhateverTheClockSays) {
  // A clock at its epoch must not look like "an effect ends later".
  ManualClock clock;
  clock.t = EffectGate::Clock::time_point{};
  EffectGate gate(clock.now());
  EXPECT_TRUE(gate.admit(69ms));
  EXPECT_FALSE(gate.admit(0ms));  // same instant, the click still sounds
}

TEST(EffectGate, AnEffectOfNoLengthNeverBlocks) {
  ManualClock clock;
  EffectGate gate(clock.now());
  EXPECT_TRUE(gate.admit(0ns));
  EXPECT_TRUE(gate.admit(0ns));
  EXPECT_TRUE(gate.admit(245ms));
}

// A minimal RIFF/WAVE file; `extra` is a chunk placed between "fmt " and "data".
std::string wave(int formatTag, int channels, int rate, int bits, std::uint32_t dataBytes,
                 const std::string& extra = "", std::size_t dataPresent = SIZE_MAX) {
  auto u32 = [](std::uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  auto u16 = [](unsigned v) { return std::string{char(v), char(v >> 8)}; };
  const int block = channels * ((bits + 7) / 8);
  std::string fmt = u16(unsigned(formatTag)) + u16(unsigned(channels)) + u32(std::uint32_t(rate)) +
                    u32(std::uint32_t(rate * block)) + u16(unsigned(block)) + u16(unsigned(bits));
  std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + extra + "data" +
                     u32(dataBytes) +
                     std::string(std::min<std::size_t>(dataBytes, dataPresent), '\0');
  return "RIFF" + u32(std::uint32_t(body.size())) + body;
}

TEST(WaveLength, IsTheDataBytesOverTheBytesPerSecond) {
  struct Case {
    const char* what;
    std::string file;
    std::chrono::nanoseconds expected;
  };
  const std::string oddList = std::string("LIST") + '\x03' + '\0' + '\0' + '\0' + "abc" + '\0';
  const std::vector<Case> cases = {
      {"16-bit mono 11000 Hz", wave(1, 1, 11000, 16, 1510), 68'636'363ns},
      {"8-bit mono 11025 Hz", wave(1, 1, 11025, 8, 2703), 245'170'068ns},
      {"8-bit stereo counts two bytes a frame", wave(1, 2, 11025, 8, 22050), 1s},
      {"an odd-sized chunk before the data is padded", wave(1, 1, 8000, 8, 4000, oddList), 500ms},
      {"a data chunk cut short sounds as far as it goes", wave(1, 1, 8000, 8, 8000, "", 2000),
       250ms},
      {"not PCM", wave(3, 1, 8000, 32, 32000), 0ns},
      {"no channels", wave(1, 0, 8000, 8, 8000), 0ns},
      {"not a RIFF file", "RIFX" + wave(1, 1, 8000, 8, 8000).substr(4), 0ns},
      {"too short", "RIFF", 0ns},
      {"no data chunk", wave(1, 1, 8000, 8, 8000).substr(0, 36), 0ns},
  };
  for (const Case& c : cases) EXPECT_EQ(waveLength(c.file), c.expected) << c.what;
}

TEST(WaveLength, DataBeforeFormatIsNotAWave) {
  std::string w = wave(1, 1, 8000, 8, 8);
  // Swap the chunks: "data" (8+8 bytes) first, then "fmt " (8+16 bytes).
  std::string swapped = w.substr(0, 12) + w.substr(36) + w.substr(12, 24);
  EXPECT_EQ(waveLength(swapped), 0ns);
}

TEST(BuiltInEffects, HaveTheLengthsThatDecideWhichRequestsYield) {
  struct Case {
    const char* name;
    std::chrono::nanoseconds expected;
  };
  // klik: 1510 bytes 16-bit 11000 Hz; the others 8-bit 11025 Hz.
  const Case cases[] = {
      {"sounds/klik.wav", 68'636'363ns},
      {"sounds/wrong.wav", 245'170'068ns},
      {"sounds/new.wav", 2'372'335'600ns},
      {"sounds/win.wav", 2'357'006'802ns},
  };
  for (const Case& c : cases) {
    if (assets::find(c.name) == nullptr)
      GTEST_SKIP() << c.name << " is not built into the program yet (assets/sounds/)";
  }
  for (const Case& c : cases) {
    const assets::Asset* a = assets::find(c.name);
    EXPECT_EQ(waveLength(a->bytes()), c.expected) << c.name;
  }
  // The lookup ignores case, as the requests are lower case and the names need not be.
  EXPECT_EQ(assets::find("SOUNDS/KLIK.WAV"), assets::find("sounds/klik.wav"));
}

}  // namespace
