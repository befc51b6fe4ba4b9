/*
 * Works out how long a PCM wave sounds and keeps timed effects from overlapping. waveLength walks
 * the RIFF chunks, takes the byte rate from the format chunk and divides the data size by it.
 * admit gets a length from its caller and refuses further effects until that time has passed.
 */
#include "platform/sound/effect_gate.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

std::uint32_t le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
         std::uint32_t(u[3]) << 24;
}
std::uint16_t le16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint16_t(u[0] | u[1] << 8);
}

}  // namespace

std::chrono::nanoseconds waveLength(std::string_view w) {
  if (w.size() < 12 || w.substr(0, 4) != "RIFF" || w.substr(8, 4) != "WAVE") return {};
  std::uint64_t bytesPerSecond = 0;
  std::size_t pos = 12;
  while (pos + 8 <= w.size()) {
    std::string_view id = w.substr(pos, 4);
    std::uint64_t size = le32(w.data() + pos + 4);
    std::size_t body = pos + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= w.size()) {
      std::uint16_t tag = le16(w.data() + body);
      std::uint16_t channels = le16(w.data() + body + 2);
      std::uint32_t rate = le32(w.data() + body + 4);
      std::uint16_t bits = le16(w.data() + body + 14);
      if (tag != 1 || channels == 0 || rate == 0 || bits == 0) return {};
      // Samples fill whole bytes, so 12 bits take 2. At 44100 Hz, 2 channels and 16 bits this
      // gives 176400.
      bytesPerSecond = std::uint64_t(rate) * channels * ((bits + 7) / 8);
    } else if (id == "data") {
      if (bytesPerSecond == 0) return {};
      // A data chunk cut short by the end of the file sounds only as far as it goes.
      std::uint64_t have = std::min<std::uint64_t>(size, w.size() - body);
      // size came from 32 bits, so the product stays below 2^63. 88200 bytes at 176400 a second
      // give 500 ms.
      return std::chrono::nanoseconds(have * 1'000'000'000ull / bytesPerSecond);
    }
    pos = body + size + (size & 1);  // chunks are padded to even lengths
  }
  return {};
}

EffectGate::EffectGate(Now now) : now_(std::move(now)) {}

bool EffectGate::admit(std::chrono::nanoseconds length) {
  Clock::time_point t = now_();
  // A request exactly at quietAt_ is admitted; a refusal leaves quietAt_ as it was.
  if (sounded_ && t < quietAt_) return false;
  sounded_ = true;
  quietAt_ = t + length;
  return true;
}

}  // namespace platform
