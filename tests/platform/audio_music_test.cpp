// The background music's decoder and feed, on small Ogg Vorbis files the
// tests make themselves, without a sound device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "audio_test_files.h"
#include "platform/sound/audio_feed.h"
#include "platform/sound/vorbis_loop.h"

namespace {

using namespace std::chrono_literals;
using audio_test::ScratchDir;
using platform::MusicFeed;
using platform::VorbisLoop;

// Opens the music on a thread of its own and says whether it is playable,
// or nothing when opening has not ended within `limit` (in the game it would
// hold the audio for good); `unblock` then lets a stuck open go.
std::optional<bool> openWithin(const std::filesystem::path& p, std::chrono::seconds limit,
                               const std::function<void()>& unblock = {}) {
  auto done = std::make_shared<std::promise<bool>>();
  auto playable = done->get_future();
  std::thread([p, done] { done->set_value(VorbisLoop(p.string()).playable()); }).detach();
  if (playable.wait_for(limit) == std::future_status::ready) return playable.get();
  if (unblock) unblock();
  return std::nullopt;
}

class MusicFiles : public ::testing::Test {
 protected:
  // 0.25 s of 441 Hz at half scale: a whole number of periods, so the
  // music itself joins smoothly and any fault at the join shows.
  std::filesystem::path makeSine(int channels, int rate, int frames, const char* name = "m.ogg") {
    auto p = dir.path() / name;
    EXPECT_TRUE(audio_test::writeOgg(p, channels, rate,
                                     audio_test::sine(channels, rate, frames, 441.0, 0.5)));
    return p;
  }
  std::vector<std::int16_t> readFrames(VorbisLoop& loop, std::size_t frames, std::size_t step) {
    std::vector<std::int16_t> out(frames * std::size_t(loop.channels()));
    std::size_t done = 0;
    while (done < frames) {
      std::size_t n = loop.read(out.data() + done * std::size_t(loop.channels()),
                                std::min(step, frames - done));
      EXPECT_EQ(n, std::min(step, frames - done));
      if (n == 0) break;
      done += n;
    }
    return out;
  }
  ScratchDir dir;
};

TEST_F(MusicFiles, DecodesToSixteenBitSamplesInTheFilesOwnFormat) {
  const int rate = 22050, frames = 5513;
  VorbisLoop loop(makeSine(2, rate, frames).string());
  ASSERT_TRUE(loop.playable());
  EXPECT_EQ(loop.channels(), 2);
  EXPECT_EQ(loop.rate(), rate);
  auto got = readFrames(loop, frames, 1000);
  auto want = audio_test::sine(2, rate, frames, 441.0, 0.5);
  // Lossy, but close to the sine at full 16-bit scale, signed, channel by channel.
  double err = 0, power = 0;
  int peak = 0;
  for (std::size_t i = 2000; i < want.size() - 2000; ++i) {
    err += std::pow(double(got[i]) - want[i], 2);
    power += std::pow(double(want[i]), 2);
    peak = std::max(peak, std::abs(int(got[i])));
  }
  EXPECT_LT(err / power, 0.01);
  EXPECT_NEAR(peak, 16384, 1500);
}

TEST_F(MusicFiles, LoopJoinsSampleExactly) {
  struct Case {
    int channels, rate, frames;
    std::size_t step;  // how many frames each read asks for
  };
  const Case cases[] = {{1, 22050, 5513, 777}, {2, 44100, 11025, 4096}, {2, 8000, 1000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.channels << " ch " << c.rate << " Hz, reads of " << c.step);
    VorbisLoop loop(makeSine(c.channels, c.rate, c.frames).string());
    ASSERT_TRUE(loop.playable());
    const std::size_t period = std::size_t(c.frames) * std::size_t(c.channels);
    auto got = readFrames(loop, std::size_t(c.frames) * 3 + 100, c.step);
    // Every pass is the same as the first, to the sample: no gap, no overlap.
    std::size_t mismatches = 0;
    for (std::size_t i = period; i < got.size(); ++i) mismatches += got[i] != got[i - period];
    EXPECT_EQ(mismatches, 0u);
    // And the music is not silence that trivially repeats.
    int peak = 0;
    for (auto s : got) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 10000);
  }
}

TEST_F(MusicFiles, MissingOrBrokenFilesAreSilent) {
  const auto good = audio_test::readBytes(makeSine(1, 22050, 22050, "good.ogg"));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "this is not music\n"},
      {"only the first page of headers", good.substr(0, 58)},
      {"garbage", std::string(4096, '\x5a')},
  };
  for (const Case& c : cases) {
    auto p = dir.path() / "bad.ogg";
    audio_test::writeBytes(p, c.bytes);
    VorbisLoop loop(p.string());
    std::vector<std::int16_t> out(1024 * 2, 7);
    EXPECT_FALSE(loop.playable()) << c.what;
    EXPECT_EQ(loop.read(out.data(), 1024), 0u) << c.what;
  }
  VorbisLoop missing((dir.path() / "nowhere.ogg").string());
  std::vector<std::int16_t> out(1024 * 2);
  EXPECT_FALSE(missing.playable());
  EXPECT_EQ(missing.read(out.data(), 1024), 0u);
}

TEST_F(MusicFiles, AStreamThatBreaksMidwayNeverLeavesAGap) {
  // The headers and some audio, then the rest cut away and replaced by noise.
  // Noise under the sine, so the audio outweighs the headers by far.
  auto samples = audio_test::sine(1, 22050, 22050 * 2, 441.0, 0.4);
  std::uint32_t seed = 1;
  for (auto& v : samples)
    v = std::int16_t(v + int((seed = seed * 1664525u + 1013904223u) >> 20) - 2048);
  auto full = dir.path() / "long.ogg";
  ASSERT_TRUE(audio_test::writeOgg(full, 1, 22050, samples));
  auto bytes = audio_test::readBytes(full);
  ASSERT_GT(bytes.size(), 15000u);
  std::string broken = bytes.substr(0, bytes.size() / 2);
  for (std::size_t i = 0; i < 3000; ++i) broken.push_back(char((i * 7919) % 251));
  auto p = dir.path() / "broken.ogg";
  audio_test::writeBytes(p, broken);
  VorbisLoop loop(p.string());
  ASSERT_TRUE(loop.playable());
  // It plays what it can, and every read is whole until it gives up for good:
  // a short read never leaves the caller with a gap to fill.
  std::vector<std::int16_t> out(4096);
  std::size_t reads = 0;
  for (; reads < 100; ++reads) {
    std::size_t n = loop.read(out.data(), out.size());
    if (n == 0) break;
    ASSERT_EQ(n, out.size()) << "read " << reads;
  }
  EXPECT_GT(reads, 0u) << "the intact first half plays";
  if (reads < 100) {
    EXPECT_FALSE(loop.playable());
    EXPECT_EQ(loop.read(out.data(), out.size()), 0u);
  }
}

TEST_F(MusicFiles, OnlyRegularFilesAreMusic) {
  const auto fifo = dir.path() / "fifo.ogg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "dir.ogg");
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.ogg");
  // A writer lets a reader that waits on the FIFO go.
  auto openWriter = [&] {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  };
  for (const char* name : {"fifo.ogg", "dir.ogg", "zero.ogg"}) {
    auto playable = openWithin(dir.path() / name, 10s, openWriter);
    ASSERT_TRUE(playable.has_value()) << name << ": opening it waits for good";
    EXPECT_FALSE(*playable) << name;
  }
}

TEST_F(MusicFiles, JunkAfterTheMusicIsNeverRead) {
  const auto p = makeSine(2, 44100, 11025, "junk.ogg");
  const std::uint64_t music = std::filesystem::file_size(p);
  std::filesystem::resize_file(p, music + (256u << 20));  // sparse zeros, no disk taken
  auto playable = openWithin(p, 20s);
  ASSERT_TRUE(playable.has_value()) << "opening reads through the junk";
  ASSERT_TRUE(*playable) << "the music before the junk plays";

  VorbisLoop loop(p.string());
  auto got = readFrames(loop, 11025 * 3 + 100, 4096);
  std::size_t mismatches = 0;
  for (std::size_t i = 11025 * 2; i < got.size(); ++i) mismatches += got[i] != got[i - 11025 * 2];
  EXPECT_EQ(mismatches, 0u) << "the loop joins where the music ends, not in the junk";
  // Opening and three passes read the music a few times over, none of the junk.
  EXPECT_LT(loop.bytesRead(), 8 * music + (256u << 10));
}

TEST_F(MusicFiles, OnlyRatesAPlayerCouldHaveMadeAreMusic) {
  const std::string made = audio_test::readBytes(makeSine(1, 22050, 4410, "made.ogg"));
  // The first page holds the identification header alone: 28 bytes of page
  // header, then "\x01vorbis", the version, the channels, the rate.
  ASSERT_GT(made.size(), 44u);
  ASSERT_EQ(made.compare(28, 7, "\x01vorbis"), 0);
  struct Case {
    std::uint32_t rate;
    bool plays;
  };
  const Case cases[] = {{1, false},     {2, false},      {7999, false},      {8000, true},
                        {192000, true}, {192001, false}, {0xffffffff, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate);
    std::string patched = made;
    for (int i = 0; i < 4; ++i) patched[std::size_t(40 + i)] = char(c.rate >> (8 * i));
    setPageChecksums(patched);
    const auto p = dir.path() / "patched.ogg";
    audio_test::writeBytes(p, patched);
    VorbisLoop loop(p.string());
    EXPECT_EQ(loop.playable(), c.plays);
    if (!c.plays) continue;
    EXPECT_EQ(loop.rate(), int(c.rate));
    std::vector<std::int16_t> out(1000);
    EXPECT_EQ(loop.read(out.data(), out.size()), out.size());
  }
  // Three channels are no music of ours either.
  EXPECT_FALSE(VorbisLoop(makeSine(3, 22050, 4410, "three.ogg").string()).playable());
}

TEST_F(MusicFiles, ATinyStreamLoopsWithoutAskingTheDecoderAgainAndAgain) {
  // One frame: the second channel starts a quarter turn on, so it is not 0.
  VorbisLoop loop(makeSine(2, 44100, 1, "one.ogg").string());
  ASSERT_TRUE(loop.playable());
  std::vector<std::int16_t> out(2048 * 2);
  std::size_t frames = 0, differ = 0;
  ASSERT_EQ(loop.read(out.data(), 2048), 2048u);
  const std::int16_t first[2] = {out[0], out[1]};
  EXPECT_NE(first[1], 0);
  const std::uint64_t calls = loop.decoderCalls();
  for (; frames < 441000; frames += 2048) {  // ten seconds at 44100 Hz
    ASSERT_EQ(loop.read(out.data(), 2048), 2048u);
    for (std::size_t f = 0; f < 2048; ++f)
      differ += out[2 * f] != first[0] || out[2 * f + 1] != first[1];
  }
  EXPECT_LT(loop.decoderCalls() - calls, 20u) << "decoder calls for ten seconds of audio";
  EXPECT_EQ(differ, 0u) << "the one frame, again and again";
}

// The device side: 16-bit frames of any channel count and rate converted.
std::vector<std::int16_t> feedFrames(MusicFeed& feed, int channels, std::size_t frames) {
  std::vector<std::int16_t> out(frames * std::size_t(channels), 12345);
  const int bytes = int(out.size() * 2);
  for (int done = 0; done < bytes; done += 4096)
    feed.fill(reinterpret_cast<std::uint8_t*>(out.data()) + done, std::min(4096, bytes - done));
  return out;
}

TEST_F(MusicFiles, FeedConvertsToTheDevicesFormatAndKeepsLooping) {
  // Mono 22050 Hz music on a stereo 44100 Hz device.
  auto path = makeSine(1, 22050, 5513);
  MusicFeed feed(std::make_unique<VorbisLoop>(path.string()), AUDIO_S16SYS, 2, 44100);
  auto out = feedFrames(feed, 2, 44100);  // one second: four passes of the file
  std::size_t differ = 0, crossings = 0, quiet = 0;
  for (std::size_t f = 1; f < 44100; ++f) {
    differ += out[2 * f] != out[2 * f + 1];
    crossings += (out[2 * f - 2] < 0) != (out[2 * f] < 0);
  }
  for (std::size_t f = 0; f + 100 <= 44100; f += 100) {
    int peak = 0;
    for (std::size_t k = f; k < f + 100; ++k) peak = std::max(peak, std::abs(int(out[2 * k])));
    quiet += peak < 8000;  // a stretch of 100 frames holds 1 period of 441 Hz
  }
  EXPECT_EQ(differ, 0u) << "the one channel goes to both sides";
  EXPECT_NEAR(double(crossings), 882.0, 6.0) << "441 Hz stays 441 Hz";
  EXPECT_LE(quiet, 1u) << "no silence at the joins of the loop";
}

TEST_F(MusicFiles, FeedWithoutMusicGivesSilence) {
  MusicFeed none(std::make_unique<VorbisLoop>((dir.path() / "nowhere.ogg").string()), AUDIO_S16SYS,
                 2, 44100);
  auto out = feedFrames(none, 2, 4096);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), std::ptrdiff_t(out.size()));
  MusicFeed null(nullptr, AUDIO_U8, 1, 22050);
  std::vector<std::uint8_t> bytes(1000, 3);
  null.fill(bytes.data(), int(bytes.size()));
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x80), 1000) << "unsigned silence";
}

TEST_F(MusicFiles, FadeOutEndsInSilenceAndStaysThere) {
  MusicFeed feed(std::make_unique<VorbisLoop>(makeSine(2, 44100, 11025).string()), AUDIO_S16SYS, 2,
                 44100);
  feedFrames(feed, 2, 2000);
  EXPECT_FALSE(feed.faded());
  feed.fadeOut(1323);  // 30 ms
  auto out = feedFrames(feed, 2, 4096);
  EXPECT_TRUE(feed.faded());
  // Falling: each 441-frame period peaks lower than the one before, then nothing.
  int last = 40000;
  for (std::size_t p = 0; p < 3; ++p) {
    int peak = 0;
    for (std::size_t k = p * 441; k < (p + 1) * 441; ++k)
      peak = std::max(peak, std::abs(int(out[k * 2])));
    EXPECT_LT(peak, last) << "period " << p;
    last = peak;
  }
  for (std::size_t k = 1323 * 2; k < out.size(); ++k) ASSERT_EQ(out[k], 0) << k;
}

}  // namespace
